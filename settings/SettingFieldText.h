#pragma once

#include <QObject>
#include <QString>

#include <optional>

class QLineEdit;
class ReturnCaret;

// What a setting's value field (a setting row's, a slider's) shows and what it writes, the same
// for every such field. The text is a picture of the value the session holds for the setting
// until the user makes a draft (types, pastes, deletes, steps a number); only a draft is written.
// Return on a picture re-sends the pictured value exactly as held, never its rounded form
// ("1.235e+10", "0.000"). Once the user has done anything in the field since its last write (a
// step or Return), the answers to it (a refusal, a readback, the value shown early) leave text,
// caret and selection alone until the editing ends. Lives as a child of the field it watches.
class SettingFieldText final : public QObject {
public:
    SettingFieldText(QLineEdit* field, ReturnCaret* returnCaret);

    // The setting's value: `shown` as the field writes it, `exact` the text that writes it
    // unchanged (none when nothing is held). Shown unless the user's text or hands keep it out.
    void offer(const QString& shown, const std::optional<QString>& exact);
    // The device refused the field's last write; the value it holds comes with the next offer.
    void refused();
    // Return: what goes to the device (the user's text, or the pictured value exactly); none
    // when the picture holds no value, which asks the device for it instead. The whole text is
    // selected, so the next key typed replaces it.
    std::optional<QString> commit();
    // An arrow key stepped the field's text (already shown), which is written at once.
    void stepped();
    // The editing ended (the focus left): the draft to write, if any. Otherwise the field shows
    // the picture again.
    std::optional<QString> endEditing();
    // Gives up the draft and the field's writes (Escape, a hidden field, the link ending): the
    // field shows the picture.
    void discard();
    // Takes over the text, caret and state of the same field in the window's other arrangement:
    // a draft stays a draft; a text already written stays written, so its answer still shows.
    void takeOver(const SettingFieldText& twin);

    bool hasDraft() const { return kind_ == Kind::draft; }
    // The picture of the value last offered (shown or not).
    const QString& picture() const { return picture_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whose text the field shows.
    enum class Kind {
        picture, // the value's picture
        draft,   // typed and not yet written
        sent,    // typed and written, kept while the user's hands are on it
        stepped, // stepped and written
    };
    enum class LastWrite { none, returned, stepped };

    enum class Selection { all, answer, caret };
    void place(Selection selection);
    bool focusedInWindow() const;

    QLineEdit* field_;
    ReturnCaret* returnCaret_;
    QString picture_;
    std::optional<QString> exact_;
    std::optional<QString> shownExact_; // the exact value of the picture on show
    Kind kind_ = Kind::picture;
    LastWrite lastWrite_ = LastWrite::none;
    bool touched_ = false; // the user acted in the field since its last write
    bool refused_ = false; // the last step was refused before the user acted
};
