/* The vocabulary of input events shared by the port layer, which makes
   them from platform input, and the toolkit, which dispatches them: the
   event types of an event record and the key codes of key events. Plain
   constants, no state. */
#ifndef ZKEVENTS_H
#define ZKEVENTS_H

/* The type of an event record; x and y are the pointer in the window. */
typedef enum grEventType {
  grEvButtonDown = 0,  /* primary button pressed */
  grEvButtonUp = 1,    /* primary button released */
  grEvDrag = 2,        /* pointer moved with a button held; replaces a waiting drag */
  grEvKey = 3,         /* key pressed; key is a grKeyCode or the typed byte */
  grEvButton2Down = 4, /* secondary or tertiary button pressed */
  grEvButton2Up = 5,
  grEvResize = 6,   /* window resized; x and y are the new width and height */
  grEvMove = 7,     /* pointer moved, no button held */
  grEvActivate = 8, /* window activated or deactivated */
  grEvEnter = 128,  /* made by the dispatch: pointer entered the object */
  grEvLeave = 129   /* made by the dispatch: pointer left the object */
} grEventType;

/* Key codes beside the typed bytes (Return 13, Backspace 8, Tab 9). */
typedef enum grKeyCode {
  grKeyRight = 0xFF00,
  grKeyLeft = 0xFF01,
  grKeyUp = 0xFF02,
  grKeyDown = 0xFF03,
  grKeyPageUp = 0xFF04,
  grKeyPageDown = 0xFF05,
  grKeyHome = 0xFF06, /* also Command+A */
  grKeyEnd = 0xFF07,  /* also Command+E */
  grKeyInsert = 0xFF08,
  grKeyDelete = 0xFF09,      /* forward delete */
  grKeySelBoundary = 0xFF0A, /* no key makes it */
  grKeyCopy = 0xFF20,        /* Command+C, Control+C */
  grKeyCut = 0xFF21,         /* Command+X, Control+X */
  grKeyPaste = 0xFF22,       /* Command+V, Control+V */
  grKeyKillLine = 0xFF23,    /* Command+K */
  grKeyCenter = 0xFF24,      /* Command+L */
  grKeyLeftShift = 0xFF40,   /* modifiers: only asked of checkKey */
  grKeyRightShift = 0xFF41,
  grKeyLeftControl = 0xFF45,
  grKeyRightControl = 0xFF46,
  grKeyLeftOption = 0xFF4A,
  grKeyRightOption = 0xFF50,
  grKeyF1 = 0xFF80, /* F1 .. F12 are 0xFF80 .. 0xFF8B */
  grKeyF10 = 0xFF89,
  grKeyF12 = 0xFF8B,
  grKeyEscape = 0xFFFF,
  grKeyCommand = 0xFE00 /* plus the letter: Command + letter */
} grKeyCode;

#endif
