/* The "Time Configuration" dialog of the animation window: the number of
   frames and the frame rate of the program's time record. Modal; runs on
   the modeller's logic thread. */
#ifndef TIMECFGWIN_H
#define TIMECFGWIN_H

/* Builds the dialog's records with the texts of the time record. */
void timeCfgWinInit(void);
/* Runs the dialog; after "Ok" each typed number greater than 0 replaces
   its field of animTime, "Cancel" changes nothing. */
void timeCfgWinOpen(void);

#endif
