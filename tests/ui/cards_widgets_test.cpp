// Cards, badges, toggle cards, product pictures, loading and empty states.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <QTcpServer>
#include <QTcpSocket>

#include "core/constants/app_colors.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_loading_indicator.h"
#include "core/widgets/app_status_badge.h"
#include "core/widgets/app_toggle_card.h"
#include "core/widgets/product_image_widget.h"
#include "core/storage/app_storage_service.h"
#include "core/storage/produto_midia_downloader.h"
#include "widgets/button/app_button.h"

namespace {

// Builds the card, badge, toggle, picture and empty-state widgets directly, sends them synthetic
// input and reads back their state. The picture test draws on three places: PNGs encoded in memory
// here, a file below a temporary storage root, and a loopback HTTP server whose address the
// recording downloader hands out as its base. Server and widgets share the test's thread, so a
// request is answered only while a test waits in the event loop. The badge test changes the
// process-wide primary colour and puts the default back before it ends.
QByteArray pngBytes(QSize size, QColor color) {
  QImage img(size, QImage::Format_ARGB32);
  img.fill(color);
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return bytes;
}

// The media side of the synchronisation is not built yet; this one remembers what the
// picture asked for and answers with the local server's address.
class RecordingDownloader : public ProdutoMidiaDownloader {
 public:
  QStringList requested;
  QString base;
  // Answers failure on the caller's own stack, so the callback has run before this returns. A
  // picture that still appears therefore came from the address in baseUrl(), not from a finished
  // download.
  void downloadImageFile(const QString& reference, bool, std::function<void(bool)> done) override {
    requested << reference;
    if (done) done(false);
  }
  // Read afresh on each call, so a test can change or clear `base` between two pictures.
  QString baseUrl() const override { return base; }
};

// A small HTTP server on 127.0.0.1 in the test's event loop: a PNG for every path except
// those containing "missing", which answer 404.
struct ImageServer {
  QTcpServer server;
  // Larger than the box of the web picture below, so that decoding has something to shrink.
  QByteArray png = pngBytes({300, 200}, Qt::red);
  ImageServer() {
    // No port is given, so the system picks a free one; url() reads it back, which works only
    // after this call.
    server.listen(QHostAddress::LocalHost);
    QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
      // One newConnection signal can stand for several waiting connections, so the queue is
      // drained until it returns null.
      while (QTcpSocket* socket = server.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          const QByteArray request = socket->readAll();
          if (!request.contains("\r\n\r\n")) return;
          // "GET /x/foto.png HTTP/1.1" split at spaces has the path at index 1; value() yields an
          // empty array if there is no such part.
          const QByteArray path = request.split(' ').value(1);
          QByteArray answer;
          if (path.contains("missing")) {
            answer = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
          } else {
            answer = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " + QByteArray::number(png.size()) +
                     "\r\nConnection: close\r\n\r\n" + png;
          }
          socket->write(answer);
          // Closes only after the bytes written above have gone out, so the answer is not cut
          // short. The resulting disconnected signal then disposes of the socket.
          socket->disconnectFromHost();
        });
        // Deferred deletion, because the signal is emitted by the very socket being deleted.
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }
  // The path is appended as it stands and must bring its own leading slash; an empty one gives the
  // bare base address.
  QString url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(path);
  }
};

// Points each location at the same directory, so whichever one the storage service consults, it
// looks inside the test's temporary directory.
AppStorageService::Locations locationsIn(const QString& root) {
  AppStorageService::Locations l;
  l.centralDataDir = root;
  l.currentDir = root;
  l.appSupportDir = root;
  l.documentsDir = root;
  l.tempDir = root;
  return l;
}

}  // namespace

// Compares two cards: without a callback hover must change nothing, with one the card takes focus,
// keys and clicks.
TEST(Cards, CardWithoutActionIsInertWithOneTakesKeysOncePerPress) {
  AppCard inert(new QLabel(QStringLiteral("x")));
  EXPECT_EQ(inert.focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(inert.cursor().shape(), Qt::ArrowCursor);
  const AppCard::Look rest = inert.targetLook();
  // A hand-made enter event sent straight to the widget keeps the check independent of where the
  // real pointer is.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(&inert, &enter);
  EXPECT_FALSE(inert.isHovered());
  EXPECT_EQ(inert.targetLook().border, rest.border);
  EXPECT_EQ(rest.border, QColor(0xE2, 0xE8, 0xF0));

  int taps = 0;
  AppCard card(new QLabel(QStringLiteral("y")), [&taps] { ++taps; });
  card.resize(200, 80);
  card.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
  // Focus needs the shown window waited for above; the Tab reason stands for arriving by keyboard.
  card.setFocus(Qt::TabFocusReason);
  EXPECT_TRUE(card.isFocusedLook());
  EXPECT_EQ(card.targetLook().border, AppColors::primary());
  EXPECT_DOUBLE_EQ(card.targetLook().borderWidth, 1.4);
  QTest::keyClick(&card, Qt::Key_Space);
  QTest::keyClick(&card, Qt::Key_Return);
  // The last argument marks the event as an auto-repeat, which keyClick does not produce. Space
  // and Return have made two taps by now, and this must not make a third.
  QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
  QApplication::sendEvent(&card, &repeat);
  EXPECT_EQ(taps, 2) << "one call per press, none for the auto-repeat";
  QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_EQ(taps, 3);
  // Pressed and released separately, because the pressed background can be read only between the
  // two.
  QTest::mousePress(&card, Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_EQ(card.targetLook().background, QColor(0xF1, 0xF5, 0xF9));
  QTest::mouseRelease(&card, Qt::LeftButton, {}, QPoint(20, 20));
}

TEST(Cards, BadgeColours) {
  AppStatusBadge plain(QStringLiteral("Aberta"), Qt::black, QColor(0xEE, 0xEE, 0xEE));
  EXPECT_EQ(plain.borderColor(), QColor(0xEE, 0xEE, 0xEE)) << "no border colour: the background's";
  // The badge has no parent to delete it, so the test takes ownership of the returned pointer.
  std::unique_ptr<AppStatusBadge> s(AppStatusBadge::success(QStringLiteral("Ativo")));
  EXPECT_EQ(s->textColor(), QColor(0x16, 0xA3, 0x4A));
  EXPECT_EQ(s->borderColor(), QColor(0xBB, 0xF7, 0xD0));
  std::unique_ptr<AppStatusBadge> n(AppStatusBadge::inactive(QStringLiteral("Inativo")));
  EXPECT_EQ(n->backgroundColor(), QColor(0xF8, 0xFA, 0xFC));
  // The info badge takes its colours from the primary, so the primary is changed before the badge
  // is built.
  AppColors::updatePrimaryColor(QColor(0x83, 0x18, 0x43));
  std::unique_ptr<AppStatusBadge> i(AppStatusBadge::info(QStringLiteral("Em Conferência")));
  EXPECT_EQ(i->textColor(), QColor(0x83, 0x18, 0x43));
  EXPECT_EQ(i->backgroundColor(), AppColors::primaryLight());
  // Later tests in the same process would otherwise see the changed colour. The expectations above
  // are non-fatal, so a failing one still reaches this line.
  AppColors::updatePrimaryColor(QColor::fromRgb(AppColors::kDefaultPrimary));
}

TEST(Cards, ToggleCardTogglesOncePerTapAndHidesTheWordWhenNarrow) {
  bool value = true;
  QList<bool> asked;
  AppToggleCard::Options o;
  o.title = QStringLiteral("Cliente Ativo");
  o.activeDescription = QStringLiteral("Este cliente está ativo e pode realizar operações.");
  o.inactiveDescription = QStringLiteral("Este cliente está inativo e não pode realizar operações.");
  o.value = value;
  o.icon = QStringLiteral("person_rounded");
  o.activeLabel = QStringLiteral("Ativo");
  o.inactiveLabel = QStringLiteral("Inativo");
  // The callback goes into the options before the card exists, so it reaches the card through this
  // pointer, which must be set before the first click.
  AppToggleCard* cardPtr = nullptr;
  o.onChanged = [&](bool v) {
    asked << v;
    // Feeds the answer back as an owner would: from true the first tap asks for false, and with
    // false stored the second asks for true.
    cardPtr->setValue(v);
  };
  AppToggleCard card(o);
  cardPtr = &card;
  card.resize(420, 90);
  card.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
  EXPECT_TRUE(card.statusWordShown());
  // The pill lies inside the card, so one click on it could be handled twice; the exact list
  // compared below would show a second entry.
  auto* pill = card.findChild<QWidget*>(QStringLiteral("modernSwitchPill"));
  ASSERT_NE(pill, nullptr);
  QTest::mouseClick(pill, Qt::LeftButton, {}, pill->rect().center());
  EXPECT_EQ(asked, QList<bool>{false}) << "a tap on the pill toggles once";
  QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(asked, (QList<bool>{false, true})) << "a tap on the card toggles once";
  auto* description = card.findChild<QLabel*>(QStringLiteral("toggleCardDescription"));
  // Two taps have brought the value back to true, hence the active text again.
  EXPECT_EQ(description->text(), o.activeDescription);
  card.resize(210, 110);
  QTest::qWait(10);
  EXPECT_FALSE(card.statusWordShown());
}

// Takes one picture through each source in turn. The order matters, since the downloader's list
// and base address change on the way.
TEST(Cards, ProductImageSources) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  AppStorageService storage(locationsIn(dir.path()));
  // Opening a QFile for writing does not create missing directories.
  QDir(dir.path()).mkpath(QStringLiteral("images/produtos"));
  {
    // The enclosing block ends the file's life, which flushes and closes it before a widget reads
    // it.
    QFile f(dir.filePath(QStringLiteral("images/produtos/arroz.png")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(pngBytes({40, 40}, Qt::blue));
  }
  // Storage, downloader and server are declared ahead of the pictures that use them, so they are
  // destroyed after them.
  RecordingDownloader downloader;
  ImageServer server;
  downloader.base = server.url(QString());

  auto make = [&](const QString& ref, int w = 48, int h = 48) {
    ProductImageWidget::Options o;
    o.imageRef = ref;
    o.width = w;
    o.height = h;
    return std::make_unique<ProductImageWidget>(o, &storage, &downloader);
  };
  // Attaching the spy after the picture is built is early enough, since the HTTP answer needs the
  // event loop, which first runs in wait(). Gives false after five seconds without a signal.
  auto waitPicture = [](ProductImageWidget* w) {
    QSignalSpy spy(w, &ProductImageWidget::pictureChanged);
    return spy.count() > 0 || spy.wait(5000);
  };

  EXPECT_EQ(make(QString())->source(), ProductImageWidget::Source::placeholder);
  // Blanks alone count as no reference.
  EXPECT_EQ(make(QStringLiteral("   "))->source(), ProductImageWidget::Source::placeholder);

  // References are relative to the "images" directory, so this one finds the file written above.
  auto local = make(QStringLiteral("produtos/arroz.png"));
  EXPECT_EQ(local->source(), ProductImageWidget::Source::localFile);
  EXPECT_EQ(local->image().pixelColor(5, 5), QColor(Qt::blue));

  const QString b64 = QString::fromLatin1(pngBytes({20, 20}, Qt::green).toBase64());
  // The line break after the comma is deliberate: white space in front of the payload must not
  // spoil the decoding.
  auto data = make(QStringLiteral("data:image/png;base64,\n") + b64);
  EXPECT_EQ(data->source(), ProductImageWidget::Source::base64);
  // 200 letters and digits only: tried as base64 first, then as a missing file
  const QString letters = QString(200, QLatin1Char('A'));
  EXPECT_TRUE(ProductImageWidget::looksLikeBase64(letters));
  // A backslash is outside the base64 alphabet, so it marks the text as a path; a forward slash
  // would not, being one of its characters.
  EXPECT_FALSE(ProductImageWidget::looksLikeBase64(QStringLiteral("produtos\\") + letters));

  auto web = make(server.url(QStringLiteral("/x/foto.png")), 100, 60);
  ASSERT_TRUE(waitPicture(web.get()));
  EXPECT_EQ(web->source(), ProductImageWidget::Source::web);
  // Twice the 100x60 box is 200x120. The 300x200 picture is scaled by the smaller of 200/300 and
  // 120/200, that is 0.6, giving 180x120 with its proportions kept.
  EXPECT_EQ(web->image().size(), QSize(180, 120)) << "decoded within twice the box";

  // Leaves only the next picture's request in the list.
  downloader.requested.clear();
  // Backslashes become slashes both in the reference asked for and in the address built from it.
  auto remote = make(QStringLiteral("produtos\\sub\\feijao.png"));
  EXPECT_EQ(downloader.requested, QStringList{QStringLiteral("produtos/sub/feijao.png")});
  EXPECT_EQ(remote->fetchedUrl(), server.url(QStringLiteral("/media/produtos/sub/feijao.png")));
  ASSERT_TRUE(waitPicture(remote.get()));
  EXPECT_EQ(remote->source(), ProductImageWidget::Source::server);

  // pictureChanged is expected for a failed fetch too, so this waits for the 404 to arrive instead
  // of running into the timeout.
  auto missing = make(QStringLiteral("produtos/missing.png"));
  ASSERT_TRUE(waitPicture(missing.get()));
  EXPECT_EQ(missing->source(), ProductImageWidget::Source::placeholder) << "a 404 leaves the placeholder";

  // no media server known: the download is asked for, nothing is faked
  downloader.base.clear();
  // With no address there is no fetch to wait for, so the state is checked straight after
  // construction.
  auto offline = make(QStringLiteral("produtos/sem_copia.png"));
  EXPECT_EQ(offline->source(), ProductImageWidget::Source::placeholder);
  EXPECT_TRUE(offline->fetchedUrl().isEmpty());
}

// Each side is doubled, rounded and held between 48 and 512: 20 gives 40, raised to 48; 300 gives
// 600, cut to 512; 60.4 gives 120.8, rounded to 121.
TEST(Cards, ProductImageDecodeSize) {
  EXPECT_EQ(ProductImageWidget::decodeSize(20, 20), QSize(48, 48));
  EXPECT_EQ(ProductImageWidget::decodeSize(300, 300), QSize(512, 512));
  EXPECT_EQ(ProductImageWidget::decodeSize(60.4, 100), QSize(121, 200));
}

TEST(Cards, EmptyStateButtonNeedsLabelAndAction) {
  // Has a label but neither subtitle nor action, so both the button and the subtitle label must be
  // absent.
  EmptyState noAction(
      {QStringLiteral("inbox_rounded"), QStringLiteral("Nada aqui"), {}, QStringLiteral("Incluir"), {}});
  EXPECT_EQ(noAction.findChild<AppButton*>(), nullptr);
  int runs = 0;
  EmptyState withAction({QStringLiteral("inbox_rounded"), QStringLiteral("Nada aqui"),
                         QStringLiteral("Cadastre o primeiro"), QStringLiteral("Incluir"), [&runs] { ++runs; }});
  auto* button = withAction.findChild<AppButton*>();
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->label(), QStringLiteral("Incluir"));
  button->click();
  EXPECT_EQ(runs, 1);
  EXPECT_NE(withAction.findChild<QLabel*>(QStringLiteral("emptyStateSubtitle")), nullptr);
  EXPECT_EQ(noAction.findChild<QLabel*>(QStringLiteral("emptyStateSubtitle")), nullptr);
}

// Tries a narrow, a middle and a wide host, since the number of lines the subtitle wraps to
// depends on the width.
TEST(Cards, EmptyStateGivesItsWrappedSubtitleTheHeightItNeeds) {
  for (const int largura : {260, 420, 900}) {
    QWidget host;
    auto* col = new QVBoxLayout(&host);
    EmptyState::Options o;
    o.icon = QStringLiteral("inventory_2");
    o.title = QStringLiteral("Nenhum produto encontrado");
    o.subtitle = QStringLiteral("Cadastre o primeiro produto para começar a vender no balcão ainda hoje.");
    o.actionLabel = QStringLiteral("Novo Produto");
    o.onAction = [] {};
    // The layout gives the widget to `host`, which deletes it at the end of each round.
    col->addWidget(new EmptyState(o));
    host.resize(largura, 420);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    auto* sub = host.findChild<QLabel*>(QStringLiteral("emptyStateSubtitle"));
    ASSERT_NE(sub, nullptr);
    // heightForWidth() is what the wrapped text needs at the width it really got; anything lower
    // would clip a line. The width is printed to tell which round failed.
    EXPECT_GE(sub->height(), sub->heightForWidth(sub->width())) << largura;  // no line cut off
  }
}
