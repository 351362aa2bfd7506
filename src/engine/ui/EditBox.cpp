/*
 * Keeps the committed text and the pending composition as two separate strings and derives
 * everything on screen from them: an edit changes a string, then refresh() sets the labels,
 * underline, placeholder and caret again. Focus is not a field here; it is the director's text
 * input target pointer, which openKeyboard(), closeKeyboard() and isFocused() share. onEnter()
 * registers the touch listener that drives focus, and onExit() gives up both. The child pointers
 * are borrowed, since addChild() takes over the nodes.
 */
#include "engine/ui/EditBox.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/core/EventDispatcher.h"
#include "engine/core/Sprite.h"
#include "engine/ui/Label.h"
#include "engine/ui/Scissor.h"

namespace stage {

namespace {

constexpr float kInset = 12;  // text starts this far inside the box

// UTF-8 continuation bytes have the bit form 10xxxxxx, so the top two bits decide. In E3 81 82
// (one character) the first byte masks to C0 and starts the character; the other two mask to 80.
bool isContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Drops control characters (single line) and keeps at most `room` characters (room < 0: all).
std::string filtered(const std::string& utf8, long room) {
    std::string out;
    long kept = 0;
    for (size_t i = 0; i < utf8.size();) {
        size_t len = 1;
        // Takes the lead byte with all continuation bytes behind it, so a character is copied or
        // dropped whole.
        while (i + len < utf8.size() && isContinuation(static_cast<unsigned char>(utf8[i + len])))
            ++len;
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const bool control = len == 1 && (lead < 0x20 || lead == 0x7f);
        if (!control) {
            // Tested only for characters that would be kept, so control characters use up no room:
            // "a\nbc" with room 2 gives "ab".
            if (room >= 0 && kept >= room) break;
            out.append(utf8, i, len);
            ++kept;
        }
        i += len;
    }
    return out;
}

}  // namespace

size_t EditBox::countCharacters(const std::string& utf8) {
    size_t n = 0;
    // Counting the bytes that start a character is enough: 61 E3 81 82 is four bytes but two
    // characters.
    for (unsigned char c : utf8) n += isContinuation(c) ? 0 : 1;
    return n;
}

EditBox::EditBox(Size size, const std::string& backgroundImage) : size_(size) {
    setAnchorPoint({0.5f, 0.5f});
    setContentSize(size);
    auto bg = Sprite::create(backgroundImage);
    const Size img = bg->getContentSize();
    // An image without a size keeps its scale; dividing by its width or height would be a division
    // by zero.
    if (img.width > 0 && img.height > 0)
        bg->setScale(size.width / img.width, size.height / img.height);
    bg->setPosition(size.width / 2, size.height / 2);
    background_ = addChild(std::move(bg), 0);

    auto makeLabel = [&](Color4B color) {
        auto l = Label::createWithTTF("", "fonts/JKG-M_3.ttf", 24);
        // Anchored at the left middle, so refresh() can place a label by its left edge and the
        // text grows to the right.
        l->setAnchorPoint({0, 0.5f});
        l->setTextColor(color);
        return l;
    };
    textLabel_ = addChild(makeLabel({0, 0, 0, 255}), 1);
    compositionLabel_ = addChild(makeLabel({0, 0, 0, 255}), 1);
    placeholderLabel_ = addChild(makeLabel({166, 166, 166, 255}), 1);
    auto line = Sprite::create();
    // A provisional size; refresh() stretches the line to the width of the composition.
    line->setTextureRect({0, 0, 1, 2});
    line->setAnchorPoint({0, 0});
    underline_ = addChild(std::move(line), 1);
    auto caret = Sprite::create();
    caret->setTextureRect({0, 0, 2, 1});
    caret->setAnchorPoint({0, 0.5f});
    caret->setVisible(false);
    caret_ = addChild(std::move(caret), 2);
    refresh();
}

EditBox::~EditBox() {
    // The director holds a plain pointer, which must not outlive this box. It is cleared only when
    // it points here, so destroying one box does not take the focus from another.
    if (Director* d = Director::getInstance(); d && d->getTextInputTarget() == this) {
        d->setTextInputTarget(nullptr);
    }
    if (listener_) {
        if (Director* d = Director::getInstance()) {
            d->getEventDispatcher().removeEventListener(listener_.get());
        }
    }
}

void EditBox::setFont(const std::string& font, float size) {
    for (Label* l : {textLabel_, compositionLabel_, placeholderLabel_}) {
        l->setFontFile(font);
        l->setFontSize(size);
    }
    // The font changes the text's width, and with it where the composition and the caret belong.
    refresh();
}

void EditBox::setFontColor(Color4B color) {
    textLabel_->setTextColor(color);
    compositionLabel_->setTextColor(color);
    underline_->setColor({color.r, color.g, color.b});
    caret_->setColor({color.r, color.g, color.b});
}

void EditBox::setPlaceHolder(const std::string& text) {
    placeholder_ = text;
    refresh();
}

void EditBox::setPlaceholderFontColor(Color4B color) {
    placeholderLabel_->setTextColor(color);
}

// Lowering the limit cuts the present text at once, but without calling the text-changed callback.
// A composition is left alone, as it is not yet part of the text.
void EditBox::setMaxLength(int characters) {
    maxLength_ = characters;
    if (maxLength_ > 0 && countCharacters(text_) > static_cast<size_t>(maxLength_)) {
        text_ = filtered(text_, maxLength_);
        refresh();
    }
}

void EditBox::setText(const std::string& text) {
    // No limit is stored as 0 or less, but filtered() reads a room of 0 as "keep nothing", so it
    // is passed as -1.
    text_ = filtered(text, maxLength_ > 0 ? maxLength_ : -1);
    refresh();
}

// The strings are set before the sizes are read, because setString() updates a label's content
// size at once. With text 100 wide and a composition 30 wide, the composition starts at 12 + 100 =
// 112 and the caret stands at 142.
void EditBox::refresh() {
    const float mid = size_.height / 2;
    textLabel_->setString(text_);
    textLabel_->setPosition(kInset, mid);
    compositionLabel_->setString(composition_);
    const float textRight = kInset + textLabel_->getContentSize().width;
    compositionLabel_->setPosition(textRight, mid);
    const Size comp = compositionLabel_->getContentSize();
    underline_->setVisible(!composition_.empty());
    underline_->setTextureRect({0, 0, comp.width, 2});
    // The label is centred on mid, so this is its bottom edge: mid 20 and height 24 put the line
    // at 8.
    underline_->setPosition(textRight, mid - comp.height / 2);
    placeholderLabel_->setString(placeholder_);
    placeholderLabel_->setPosition(kInset, mid);
    placeholderLabel_->setVisible(text_.empty() && composition_.empty());
    // Taken from the font size, not the label's height, which is 0 while the text is empty. Size
    // 24 gives 28.8.
    const float lineHeight = std::max(textLabel_->getStyle().size * 1.2f, 4.0f);
    caret_->setTextureRect({0, 0, 2, lineHeight});
    caret_->setPosition(textRight + comp.width, mid);
}

bool EditBox::isFocused() const {
    Director* d = Director::getInstance();
    return d && d->getTextInputTarget() == this;
}

void EditBox::openKeyboard() {
    Director* d = Director::getInstance();
    if (!d || isFocused()) return;
    // Another box is closed through its own method so that its caret timer and composition end
    // too. This must come before the new target is set, because closing sets the target to null.
    if (auto* other = dynamic_cast<EditBox*>(d->getTextInputTarget())) other->closeKeyboard();
    d->setTextInputTarget(this);
    placeImeWindow();
    caret_->setVisible(true);
    // The name is the key by which closeKeyboard() stops the blinking.
    schedule([this](float) { caret_->setVisible(!caret_->isVisible()); }, 0.5f, "caret");
}

void EditBox::closeKeyboard() {
    Director* d = Director::getInstance();
    // Does nothing without focus, so onExit() and taps outside can call it without checking first.
    if (!d || !isFocused()) return;
    d->setTextInputTarget(nullptr);
    unschedule("caret");
    caret_->setVisible(false);
    if (!composition_.empty()) {
        composition_.clear();  // an unfinished composition is abandoned, as the IME does
        refresh();
    }
}

void EditBox::placeImeWindow() const {
    // Tells the input method where to put its candidate window: under the box, in window
    // points. Only with a real window.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
    Director* d = Director::getInstance();
    const Rect box = getWorldBoundingBox();
    const Rect vp = d->getViewport();
    const Size design = d->getWinSize();
    const Size frame = d->getFrameSize();
    if (design.width <= 0 || design.height <= 0) return;
    const float s = vp.size.width / design.width;
    SDL_Rect r;
    r.x = static_cast<int>(vp.origin.x + box.minX() * s);
    // Node space has y up and SDL has y down, so the box's top edge is measured from the top of
    // the frame: at scale 1 with no viewport offset, a top edge at 400 in a frame 720 high gives
    // 320.
    r.y = static_cast<int>(frame.height - (vp.origin.y + box.maxY() * s));
    r.w = static_cast<int>(box.size.width * s);
    r.h = static_cast<int>(box.size.height * s);
    SDL_SetTextInputRect(&r);
}

void EditBox::insertText(const std::string& utf8) {
    // With a limit of 10 and 8 characters present, 2 more fit. The clamp at 0 matters because
    // filtered() takes a negative room as no limit.
    const long room = maxLength_ > 0 ? std::max(0L, static_cast<long>(maxLength_) -
                                                        static_cast<long>(countCharacters(text_)))
                                     : -1;
    const std::string add = filtered(utf8, room);
    const bool hadComposition = !composition_.empty();
    composition_.clear();  // a commit replaces what was being composed
    // Even when nothing is added, a composition just cleared must still vanish from the screen.
    if (add.empty() && !hadComposition) return;
    text_ += add;
    refresh();
    if (!add.empty() && onChanged_) onChanged_(this);
}

void EditBox::deleteBackward() {
    if (!composition_.empty() || text_.empty()) return;
    // Steps back from the last byte to the one that starts the character. For 61 E3 81 82 the cut
    // moves from 3 to 1, and erasing from there leaves 61.
    size_t cut = text_.size() - 1;
    while (cut > 0 && isContinuation(static_cast<unsigned char>(text_[cut]))) --cut;
    text_.erase(cut);
    refresh();
    if (onChanged_) onChanged_(this);
}

void EditBox::insertReturn() {
    if (!composition_.empty()) return;
    // Focus is released before the callback runs, so a callback that focuses this box or another
    // one is not undone afterwards.
    closeKeyboard();
    if (onReturn_) onReturn_(this);
}

void EditBox::setComposition(const std::string& utf8) {
    // No length limit applies while composing; insertText() cuts the text when it is committed.
    const std::string shown = filtered(utf8, -1);
    if (shown == composition_) return;
    composition_ = shown;
    refresh();
}

void EditBox::onEnter() {
    Node::onEnter();
    Director* d = Director::getInstance();
    if (listener_ || !d) return;
    listener_ = EventListenerTouchOneByOne::create();
    listener_->setSwallowTouches(true);
    listener_->onTouchBegan = [this](Touch* t, Event*) {
        // A box under a hidden parent must not take touches, so the whole chain of ancestors is
        // checked.
        for (const Node* n = this; n; n = n->getParent()) {
            if (!n->isVisible()) return false;
        }
        const Vec2 p = convertToNodeSpace(t->getLocation());
        if (Rect{0, 0, size_.width, size_.height}.containsPoint(p)) return true;
        closeKeyboard();  // a tap elsewhere lets go, and still reaches what it hit
        return false;
    };
    // Focus comes on lifting the finger, and only if it is still inside; a press dragged out of
    // the box changes nothing.
    listener_->onTouchEnded = [this](Touch* t, Event*) {
        const Vec2 p = convertToNodeSpace(t->getLocation());
        if (Rect{0, 0, size_.width, size_.height}.containsPoint(p)) openKeyboard();
    };
    d->getEventDispatcher().addEventListenerWithSceneGraphPriority(listener_, this);
}

void EditBox::onExit() {
    // Done first, so the director does not keep sending text to a box that has left the scene.
    // Resetting the listener below lets a later onEnter() register a new one.
    closeKeyboard();
    if (listener_) {
        if (Director* d = Director::getInstance()) {
            d->getEventDispatcher().removeEventListener(listener_.get());
        }
        listener_.reset();
    }
    Node::onExit();
}

void EditBox::visit(Renderer& renderer, const Mat4& parentToWorld, uint8_t parentOpacity,
                    Color3B parentColor) {
    // Returns before the push, so each pushScissor() here is matched by its popScissor().
    if (!isVisible()) return;
    // Needed for the clip rectangle only; Node::visit() is still given the parent's matrix.
    const Mat4 world = parentToWorld * getNodeToParentTransform();
    pushScissor(renderer, getGlobalZOrder(),
                transformRect(world, {0, 0, size_.width, size_.height}));
    Node::visit(renderer, parentToWorld, parentOpacity, parentColor);
    popScissor(renderer, getGlobalZOrder());
}

void EditBox::describe(NodeInfo& info) const {
    info.text = text_;
}

}  // namespace stage
