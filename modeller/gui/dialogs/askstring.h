/* The modal prompts every part of the modeller uses: one line of text,
   several labelled lines at once, and a message with up to three buttons.
   Each runs its own window, centred, until a button, Enter or the window's
   close box ends it. None of them may be opened again while it runs: such
   a call returns at once (see each). */
#ifndef ASKSTRING_H
#define ASKSTRING_H

#define ASK_ANSWER_SIZE 1024

/* One labelled line of askMultipleStrings. */
typedef struct askStringEntryDef {
  const char *prompt;           /* the label shown before the line */
  char answer[ASK_ANSWER_SIZE]; /* the default on entry, the text left on return */
} askStringEntryDef;

/* Asks for one line, showing the prompt and starting from the default
   text (its first 1023 characters). Returns the text as the user left it
   (there is no Cancel), in a buffer that the next call overwrites. A call
   while the prompt is already open returns a copy of the default without
   asking. */
char *askString(const char *title, const char *prompt, const char *defaultText);

/* Asks for n lines at once; Tab moves between them. The answers always
   take the texts the user left. A call while it is already open leaves the
   answers alone. */
void askMultipleStrings(const char *title, int n, askStringEntryDef *entries);

/* Shows the message word-wrapped above one to three buttons (the third
   counts only with the second) and returns 1, 2 or 3 for the button
   pressed; 0 when the window was closed otherwise, or when the dialog is
   already open; -1 at once when there is no first label. */
int displayWarningMsg(const char *title, const char *message, const char *first, const char *second, const char *third);

#endif
