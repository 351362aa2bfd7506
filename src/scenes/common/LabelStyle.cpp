/*
 * Turns a LabelStyle value into settings on a label. makeLabel creates the label and then passes
 * it through applyLabelStyle, so new and restyled labels end up set the same way.
 */
#include "scenes/common/LabelStyle.h"

namespace kiraru::scenes {

void applyLabelStyle(stage::Label& label, const LabelStyle& style) {
    label.setFontFile(style.font);
    label.setFontSize(style.size);
    label.setTextColor(style.color);
    // The else branches matter when an existing label is restyled: without them an outline or
    // shadow from its earlier style would stay.
    if (style.outline.width > 0)
        label.enableOutline(style.outline.color, style.outline.width);
    else
        label.disableOutline();
    if (style.shadow)
        label.enableShadow(style.shadow->color, style.shadow->offset);
    else
        label.disableShadow();
    label.setAdditionalKerning(style.letterSpacing);
    label.setMaxLineWidth(style.maxLineWidth);
    label.setHorizontalAlignment(style.align);
    label.setAnchorPoint(style.anchor);
    label.setScale(style.scale);
}

std::unique_ptr<stage::Label> makeLabel(const std::string& text, const LabelStyle& style) {
    auto label =
        stage::Label::createWithTTF(text, style.font, style.size, style.maxLineWidth, style.align);
    applyLabelStyle(*label, style);
    return label;
}

}  // namespace kiraru::scenes
