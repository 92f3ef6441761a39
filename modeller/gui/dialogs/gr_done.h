/* The progress window "Process Data": a text and a slide shown while the
   program works on the logic thread. It is modal without a nested loop:
   opening it raises the modal depth so that other windows ignore input,
   each step of the work updates it and lets one waiting event through, and
   closing it lowers the depth again. */
#ifndef GR_DONE_H
#define GR_DONE_H

/* Opens the window for total steps (a total below 1 shows every count as
   done). The colours (colour-cube indices) of the first call stay for the
   program's life, and so does the slide's last value until the first
   showDone. The text is copied (its first 1023 characters). */
void showDoneInit(int total, int doneColor, int restColor, const char *text);
/* Shows done of the total and handles at most one waiting record that
   work may serve: a redraw, a pointer move or one of this window's own
   (waitRedrawEvent), so no other command runs in the middle of it. */
void showDone(int done);
/* Closes the window and lowers the modal depth. */
void showDoneEnd(void);

#endif
