// Any bytes as a voice list and as a voice-text file: no crash, no hang, and
// the count written is the count returned.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "data/VoiceListImport.h"
#include "data/VoiceManager.h"
#include "data/VoiceTexts.h"
#include "engine/storage/SettingsStore.h"
#include "engine/system/Random.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto store = stage::SettingsStore::inMemory();
    stage::SettingsStore::setCurrent(store.get());
    const int count = kiraru::importVoiceList(*store, "kiraru", text);
    if (store->getInt("kiraru_last_voice_id", -1) != count) __builtin_trap();
    // Draws walk ids 1..count; keep that walk short for huge inputs.
    if (count <= 2000) {
        stage::Random::shared().seed(static_cast<int64_t>(size));
        const int id = VoiceManager::getVoiceIdTypeRandom(5);
        if (id != -1 && (id < 1 || id > count)) __builtin_trap();
    }
    stage::SettingsStore::setCurrent(nullptr);

    const kiraru::VoiceTexts texts = kiraru::VoiceTexts::parse(text);
    (void)texts.text(1);
    (void)texts.field(texts.maxId(), "reading");
    return 0;
}
