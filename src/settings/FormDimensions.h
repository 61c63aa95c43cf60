#pragma once
// A window's remembered place and size. The windows live above this layer, so the operations
// take any form that offers Left/Top/Height/Width and their setters.

namespace lodestar {

struct TFormDimensions {
    int Left = -1;
    int Top = -1;
    int Height = -1;
    int Width = -1;

    template <class TForm>
    static TFormDimensions Create(const TForm& AForm) {
        return {AForm.Left(), AForm.Top(), AForm.Height(), AForm.Width()};
    }

    template <class TForm>
    void ApplyPosition(TForm& AForm) const {
        AForm.SetLeft(Left);
        AForm.SetTop(Top);
    }

    template <class TForm>
    void ApplySize(TForm& AForm) const {
        if (Height > 0) AForm.SetHeight(Height);
        if (Width > 0) AForm.SetWidth(Width);
    }

    template <class TForm>
    void ApplyDimensions(TForm& AForm) const {
        ApplyPosition(AForm);
        ApplySize(AForm);
    }

    bool UseDefaultPosition() const { return Left < 0 && Top < 0; }
    bool UseDefaultSize() const { return Height <= 0 && Width <= 0; }

    bool operator==(const TFormDimensions&) const = default;
};

// -1 in all four: nothing stored yet.
inline constexpr TFormDimensions kNoFormDimensions{};

}  // namespace lodestar
