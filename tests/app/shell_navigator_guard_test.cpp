#include "core/navigation/app_navigator.h"
#include "shell_test_support.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>

namespace {

class PaginaA : public QLabel {
 public:
  PaginaA() : QLabel(QStringLiteral("A")) {}
};
class PaginaB : public QLabel {
 public:
  PaginaB() : QLabel(QStringLiteral("B")) {}
};

// A navigator in a window, with the guard's clock under the test's control.
struct Fixture {
  Fixture() {
    window.setCentralWidget(view);
    AppNavigator::install(view);
    AppNavigator::observer().reset();
    AppNavigator::observer().setClockForTests([this] { return now; });
    window.show();
  }
  ~Fixture() {
    AppNavigator::observer().setClockForTests([] { return QDateTime::currentMSecsSinceEpoch(); });
    AppNavigator::observer().reset();
  }
  QMainWindow window;
  AppNavigatorView* view = new AppNavigatorView;
  qint64 now = 1'000'000;
};

bool alive(const QPointer<QWidget>& w, AppNavigatorView* view) {
  QTest::qWait(20);
  return w && view->indexOf(w) >= 0;
}

}  // namespace

TEST(ShellNavigatorGuard, RepeatedPushesWithinTheWindowAreRemoved) {
  struct Case {
    qint64 gap;
    bool secondStays;
  };
  for (const Case c : {Case{499, false}, Case{500, true}, Case{0, false}}) {
    Fixture f;
    f.view->push(new PaginaA);  // the very first push is always accepted
    f.view->push(new PaginaB, QStringLiteral("/detalhe"));
    f.now += c.gap;
    QPointer<QWidget> second = new PaginaB;
    f.view->pop();  // back to A, then the same route again over the same screen
    f.now += 0;
    f.view->push(second, QStringLiteral("/detalhe"));
    EXPECT_EQ(alive(second, f.view), c.secondStays) << "gap " << c.gap;
  }
}

TEST(ShellNavigatorGuard, TheWindowCountsFromTheFirstAcceptedPush) {
  Fixture f;
  f.view->push(new PaginaA);
  QWidget* base = f.view->top();
  f.view->push(new PaginaB);
  f.view->removeRoute(f.view->top());
  f.now += 300;
  QPointer<QWidget> second = new PaginaB;
  f.view->push(second);
  EXPECT_FALSE(alive(second, f.view));
  f.now += 150;  // 450 ms after the first
  QPointer<QWidget> third = new PaginaB;
  f.view->push(third);
  EXPECT_FALSE(alive(third, f.view));
  f.now += 150;  // 600 ms after the first
  QPointer<QWidget> fourth = new PaginaB;
  f.view->push(fourth);
  EXPECT_TRUE(alive(fourth, f.view));
  EXPECT_EQ(f.view->indexOf(base), 0);
}

TEST(ShellNavigatorGuard, UnnamedPagesOfOneKindRepeatOtherKindsAndOtherParentsDoNot) {
  Fixture f;
  f.view->push(new PaginaA);
  f.view->push(new PaginaB);
  f.view->pop();
  QPointer<QWidget> sameKind = new PaginaB;
  f.view->push(sameKind);
  EXPECT_FALSE(alive(sameKind, f.view));

  f.view->push(new PaginaA);  // a different kind over A: accepted
  QPointer<QWidget> otherParent = new PaginaA;
  f.view->push(otherParent);  // same kind, but over a different previous route
  EXPECT_TRUE(alive(otherParent, f.view));
}

TEST(ShellNavigatorGuard, ADialogOpenedTwiceOverTheSameScreenIsClosed) {
  Fixture f;
  f.view->push(new PaginaA);
  QPointer<QDialog> first = new QDialog(&f.window);
  QPointer<QDialog> second = new QDialog(&f.window);
  first->setAttribute(Qt::WA_DeleteOnClose);
  second->setAttribute(Qt::WA_DeleteOnClose);
  int secondResult = -1;
  QObject::connect(second, &QDialog::finished, [&](int r) { secondResult = r; });
  first->show();
  first->hide();  // closed again before the double click's second open
  second->show();
  ASSERT_TRUE(waitUntil([&] { return secondResult != -1; }));
  EXPECT_EQ(secondResult, QDialog::Rejected);

  // a dialog opened from a dialog has another previous route and stays
  f.now += 1000;
  QPointer<QDialog> outer = new QDialog(&f.window);
  outer->show();
  QPointer<QDialog> inner = new QDialog(outer);
  inner->show();
  QTest::qWait(30);
  EXPECT_TRUE(inner && inner->isVisible());
  EXPECT_EQ(AppNavigator::currentContext(), inner.data());
  inner->close();
  outer->close();
  delete inner;
  delete outer;
  delete first;
}
