# Sourced by run-modeller: the modeller's folder in TRELLIANT_DIR. Unless
# that is set, the per-user copy of modeller/app/install (settings and the
# bundled scripts) under ${XDG_CONFIG_HOME:-~/.config}/trelliant, made whole
# at the first start; a copy that earlier starts left without any script
# gets the bundled scripts, and nothing the user changed is overwritten.
modeller_folder() {
  local install=$1
  if [[ -n "${TRELLIANT_DIR:-}" ]]; then
    export TRELLIANT_DIR
    return
  fi
  TRELLIANT_DIR="${XDG_CONFIG_HOME:-$HOME/.config}/trelliant"
  if [[ ! -f "$TRELLIANT_DIR/rc/modeler.rc" ]]; then
    mkdir -p "$TRELLIANT_DIR"
    cp -R --no-clobber "$install/." "$TRELLIANT_DIR/"
  elif ! compgen -G "$TRELLIANT_DIR/scripts/*.zks" >/dev/null; then
    mkdir -p "$TRELLIANT_DIR/scripts"
    cp -R --no-clobber "$install/scripts/." "$TRELLIANT_DIR/scripts/"
  fi
  export TRELLIANT_DIR
}
