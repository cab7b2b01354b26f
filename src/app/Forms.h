#pragma once
// Creation of the program's windows: the start window with the dialogs made at program
// start, and the working windows made when a year is opened.

// The start window (the application's main form) and the dialogs of program start.
void CreateStartForms();
// The main window and the working windows of the open year (the contribution editors of
// the year's era only), in the order the year opening needs.
void CreateYearForms();
