#pragma once

// The program entry of Kestrix Tools: crash handler, "Reopen" prompt mode, and the start-up loop
// that rebuilds the application after a screen change.
int runKestrixTools(int argc, char** argv);

// The restart prompt: 1 when the user confirmed, else 0.
int runReopenPrompt(int argc, char** argv);
