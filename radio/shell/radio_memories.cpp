#include "radio/shell/radio_memories.h"

int MemoryRunBusy = 0;

void ClearRadioMemories(QWidget*) {}
void SetMemoriesFromFile(QWidget*) {}
void SetMemoryFileDialogHook(std::function<std::string()>) {}
