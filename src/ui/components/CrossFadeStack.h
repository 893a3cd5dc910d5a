#pragma once

#include <QPointer>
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

    QWidget* current() const { return m_current; }
    bool isFading() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void adopt(QWidget* widget);
    void stopFade();

    QPointer<QWidget> m_current;
    QVariantAnimation* m_fade = nullptr;
    ScreenCrossFade* m_crossFade = nullptr;
};

} // namespace quorvi::ui
