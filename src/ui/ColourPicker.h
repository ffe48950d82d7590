#pragma once
// A colour picker of the form: shows its colour as a swatch and holds it as a colour reference
// integer (red in the lowest byte, then green, then blue; 24 bits, the top byte is dropped).
// Clicking opens the colour dialog; a colour chosen there becomes the value and is reported.

#include <QAbstractButton>

namespace lumora {

class ColourPicker : public QAbstractButton {
    Q_OBJECT
public:
    explicit ColourPicker(QWidget* parent = nullptr);

    int Colour() const { return colour_; }
    void SetColour(int reference);

    // Opens the colour dialog at the current colour; returns whether a colour was chosen.
    bool Choose();

    QSize sizeHint() const override { return {50, 20}; }

signals:
    void colourChosen(int reference);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int colour_ = 0;
};

}  // namespace lumora
