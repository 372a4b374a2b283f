/*
 * Keeps the one colour table that notes are painted from and copies one of two fixed palettes into
 * it, chosen by the rgPalette setting.
 */
#include "Palette.h"

#include "Settings.h"

std::array<TColor, 5> colors{};

namespace {
constexpr std::array<TColor, 5> BrightPalette = {0, 0x00EFC259, 0x004CB682, 0x009B4BCB, 0x003BA9F5};
constexpr std::array<TColor, 5> PalePalette = {0, 0x00F0CAA6, 0x00C0DCC0, 0x00DDDDFF, clInfoBk};
} // namespace

void setReColors(Settings &settings)
{
    // No choice (-1) is written back as the pale palette, so the setting itself changes too.
    if (settings.choice(SettingKey::rgPalette) < 0)
        settings.set(SettingKey::rgPalette, 1);
    const int palette = settings.choice(SettingKey::rgPalette);
    if (palette == 0)
        colors = BrightPalette;
    else if (palette == 1)
        colors = PalePalette;
}
