#pragma once

// Connects the speech services across layers, where a lower one only declares a hook: the recognition
// prompt from the user's dictionary, the model catalogue's view of the engines (which architectures run
// here, what follows a local choice, the download progress the front shows), and the statistics and
// usage report after a saved transcript. Makes those shared services on the calling (main) thread.
//
// Call once at program start, before the first dictation; later calls do nothing.
void wireSpeechServices();
