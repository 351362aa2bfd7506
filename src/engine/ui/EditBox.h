#pragma once
// A single-line text field on an image background.
//
// A tap inside focuses it: it becomes the director's text input target, so typed text (SDL
// text input, or the scenario driver's `text`) goes to it; a tap elsewhere lets go. Input
// methods (Japanese IMEs) first send composition text, which is shown after the text,
// underlined, without being part of it; the commit arrives as ordinary text input. While
// something is being composed, Backspace and Return belong to the input method.
//
// The maximum length counts characters (UTF-8 code points), not bytes: input that would pass it
// is cut at the last whole character that fits. Control characters (a pasted line feed) are
// dropped. Return ("done") ends editing and calls the return callback; the screen then reads
// getText(). While focused a caret blinks after the text; the text is clipped to the box.

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Director.h"
#include "engine/core/Node.h"

namespace stage {

class EventListenerTouchOneByOne;
class Label;
class Sprite;

class EditBox : public Node, public TextInputTarget {
  public:
    enum class ReturnType { Done };
    enum class InputMode { SingleLine };
    using Callback = std::function<void(EditBox*)>;

    EditBox(Size size, const std::string& backgroundImage);
    ~EditBox() override;
    static std::unique_ptr<EditBox> create(Size size, const std::string& backgroundImage) {
        return std::make_unique<EditBox>(size, backgroundImage);
    }

    void setFont(const std::string& font, float size);
    void setFontColor(Color4B color);
    void setPlaceHolder(const std::string& text);
    const std::string& getPlaceHolder() const { return placeholder_; }
    void setPlaceholderFontColor(Color4B color);
    // Characters; 0 or less: no limit.
    void setMaxLength(int characters);
    int getMaxLength() const { return maxLength_; }
    void setReturnType(ReturnType type) { returnType_ = type; }
    void setInputMode(InputMode mode) { inputMode_ = mode; }

    // Cut to the maximum length like typed text.
    void setText(const std::string& text);
    const std::string& getText() const { return text_; }
    const std::string& getComposition() const { return composition_; }

    void setReturnCallback(Callback cb) { onReturn_ = std::move(cb); }
    void setTextChangedCallback(Callback cb) { onChanged_ = std::move(cb); }

    // Focus (the keyboard "opens": typed text arrives here) and let go.
    void openKeyboard();
    void closeKeyboard();
    bool isFocused() const;

    // ---- TextInputTarget ----
    void insertText(const std::string& utf8) override;
    void deleteBackward() override;
    void insertReturn() override;
    void setComposition(const std::string& utf8) override;

    // Characters in a UTF-8 string (what the maximum length counts).
    static size_t countCharacters(const std::string& utf8);

    void onEnter() override;
    void onExit() override;
    void visit(Renderer& renderer, const Mat4& parentToWorld, uint8_t parentOpacity,
               Color3B parentColor) override;
    const char* typeName() const override { return "EditBox"; }
    void describe(NodeInfo& info) const override;

  private:
    void refresh();
    void placeImeWindow() const;

    Size size_;
    Sprite* background_ = nullptr;
    Label* textLabel_ = nullptr;
    Label* compositionLabel_ = nullptr;
    Sprite* underline_ = nullptr;
    Sprite* caret_ = nullptr;
    Label* placeholderLabel_ = nullptr;
    std::shared_ptr<EventListenerTouchOneByOne> listener_;
    std::string text_, composition_, placeholder_;
    int maxLength_ = 0;
    ReturnType returnType_ = ReturnType::Done;
    InputMode inputMode_ = InputMode::SingleLine;
    Callback onReturn_, onChanged_;
};

}  // namespace stage
