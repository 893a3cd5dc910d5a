#pragma once

#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

class QVariantAnimation;

namespace quorvi::ui {

class ScreenCrossFade;

// Holds one widget at a time, filling the stack, and changes it with a cross-fade: the
// leaving widget goes at once, its last picture fades out while the incoming widget
// fades in whole over it (see ScreenCrossFade). The fade's animation is a child named
// "screenFade", running 0..1 with an in-out curve.
//
//   m_stack = new CrossFadeStack(500, this);
//   m_stack->setCurrent(new FirstPage(m_stack));
//   m_stack->fadeTo([this] { return new NextPage(m_stack); });
class CrossFadeStack : public QWidget {
    Q_OBJECT
public:
    CrossFadeStack(int fadeMs, QWidget* parent);
    ~CrossFadeStack() override;

    // Puts widget in place at once, without a fade; for the first one. Takes it as a
    // child; any widget held before goes.
    void setCurrent(QWidget* widget);
    // Ends a running fade, lets the current widget go and fades to the one make returns
    // (made once the leaving one is hidden; taken as a child).
    void fadeTo(const std::function<QWidget*()>& make);

    // As fadeTo(), with the work spread over turns of the event loop, each with the window's
    // painting and timers between them, for an incoming widget that is heavy to make and
    // show: the leaving picture is taken and shown now, the widget is made on a later turn
    // (`made` is told once it is current), shown under the picture on the next and the fade
    // starts on the one after. The stack is fading from now on; current() is null until the
    // widget is made, except that asking for it makes and shows it at once. A later change
    // ends the steps where they are.
    void fadeToInSteps(std::function<QWidget*()> make, std::function<void()> made = {});

    // The widget held; one that fadeToInSteps() has still to make or show is made and shown
    // now, for whoever needs it.
    QWidget* current() const;
    bool isFading() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void adopt(QWidget* widget);
    void stopFade();
    void nextStep();

    void makeNow();
    void showNow();

    // The steps of fadeToInSteps() still to come.
    enum class Step {
        none,
        make,
        show,
        fade,
    };
    Step m_step = Step::none;
    QTimer m_stepTimer;
    QPixmap m_leavingPicture;
    std::function<QWidget*()> m_make;
    std::function<void()> m_made;

    QPointer<QWidget> m_current;
    QVariantAnimation* m_fade = nullptr;
    ScreenCrossFade* m_crossFade = nullptr;
};

} // namespace quorvi::ui
