#pragma once

class DictionaryManager;
class LocalTranscriptionCoordinator;
class ModelDownloader;
class UnifiedModelManager;
class WhisperService;

// Connects the speech services across layers, where a lower one only declares a hook: the recognition
// prompt from the user's dictionary, the model catalogue's view of the engines (which architectures run
// here, what follows a local choice, the download progress the front shows).
//
// The owner calls it once it has made the engines; calling it again sets the same hooks.
struct SpeechWiring {
    WhisperService& front;
    ModelDownloader& downloader;
    LocalTranscriptionCoordinator& local;
    UnifiedModelManager& models;
    DictionaryManager& dictionary;
};
void wireSpeechServices(const SpeechWiring& services);
