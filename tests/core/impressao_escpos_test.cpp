// Receipt markup to printer bytes, the QR raster read back by a barcode reader, and the
// receipt's copies and outcome on the spooler, a device file and a network printer's port.
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "doubles/impressora_fake.h"
#include "services/fiscal/danfe/fiscal_danfe_service.h"
#include "services/printing/impressao_service.h"

namespace {

const QByteArray kInicio("\x1b\x40\x1b\x74\x00\x1b\x45\x01\x1b\x47\x01\x1b\x4d\x00\x1b\x33\x20", 17);
const QByteArray kFim("\x1d\x42\x00\x1d\x21\x00\x1b\x45\x00\x1b\x64\x04", 12);
const QByteArray kCorte("\x1d\x56\x42\x00", 4);

QByteArray corpo(const QByteArray& bytes, bool cortado) {
  const qsizetype fim = kFim.size() + (cortado ? kCorte.size() : 0);
  if (!bytes.startsWith(kInicio) || bytes.size() < kInicio.size() + fim) return QByteArray("<sem moldura>");
  return bytes.mid(kInicio.size(), bytes.size() - kInicio.size() - fim);
}

// The GS v 0 raster of a QR tag as an image, one pixel a dot.
QImage imagemDoRaster(const QByteArray& raster) {
  const QByteArray cabecalho("\n\x1b\x61\x01\x1d\x76\x30\x00", 8);
  if (!raster.startsWith(cabecalho) || !raster.endsWith(QByteArray("\x1b\x61\x00\n", 4))) return {};
  const auto b = [&](int i) { return static_cast<unsigned char>(raster[8 + i]); };
  const int w = b(0) + 256 * b(1);
  const int h = b(2) + 256 * b(3);
  if (raster.size() != 8 + 4 + w * h + 4) return {};
  QImage img(w * 8, h, QImage::Format_Grayscale8);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w * 8; ++x) {
      const auto byte = static_cast<unsigned char>(raster[12 + y * w + x / 8]);
      img.setPixel(x, y, (byte & (0x80 >> (x % 8))) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    }
  return img;
}

QString lerQr(const QImage& img, const QString& pasta) {
  const QString arquivo = pasta + QStringLiteral("/qr.png");
  if (!img.save(arquivo)) return QStringLiteral("<não salvou>");
  QProcess p;
  // binary: the raw bytes, without the reader guessing a character set
  p.start(QStringLiteral("zbarimg"),
          {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sbinary"), arquivo});
  p.waitForFinished(20000);
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// A network printer's raw port on 127.0.0.1: takes one connection per job and keeps what came.
class Porta9100 {
 public:
  Porta9100() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 8);
    socklen_t n = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
    porta_ = ntohs(a.sin_port);
    thread_ = std::thread([this] {
      for (;;) {
        const int c = ::accept(fd_, nullptr, nullptr);
        if (c < 0 || parar_) {
          if (c >= 0) ::close(c);
          return;
        }
        QByteArray job;
        char buf[4096];
        ssize_t r;
        while ((r = ::read(c, buf, sizeof buf)) > 0) job.append(buf, r);
        ::close(c);
        std::lock_guard lock(mutex_);
        jobs_ << job;
      }
    });
  }
  ~Porta9100() {
    parar_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }
  QString nome() const { return QStringLiteral("tcp://127.0.0.1:%1").arg(porta_); }
  QList<QByteArray> jobs() const {
    std::lock_guard lock(mutex_);
    return jobs_;
  }

 private:
  int fd_ = -1;
  quint16 porta_ = 0;
  std::atomic<bool> parar_{false};
  std::thread thread_;
  mutable std::mutex mutex_;
  QList<QByteArray> jobs_;
};

bool aguardarGaveta(const QString& impressora) {
  std::optional<bool> resposta;
  ImpressaoService::instance().abrirGaveta(impressora, [&](bool ok) { resposta = ok; });
  for (int i = 0; i < 500 && !resposta; ++i) {
    QCoreApplication::processEvents();
    QThread::msleep(10);
  }
  return resposta.value_or(false);
}

}  // namespace

TEST(ImpressaoEscPosTest, MarkupBecomesItsBytesAndTextStaysSevenBit) {
  struct Caso {
    const char* texto;
    QByteArray esperado;
  };
  const Caso casos[] = {
      {"<<BOLD_ON>>a<<BOLD_OFF>>", QByteArray("\x1b\x45\x01"
                                              "a\x1b\x45\x00",
                                              7)},
      {"<<REVERSE_ON>><<BIG_ON>>X<<BIG_OFF>><<REVERSE_OFF>>",
       QByteArray("\x1d\x42\x01\x1d\x21\x11X\x1d\x21\x00\x1d\x42\x00", 13)},
      {"a<<CUT>>b", QByteArray("a\x1d\x56\x42\x00"
                               "b",
                               6)},
      // accents folded one for one; what folding leaves above 127 prints as a space
      {"Ação ÀÉÎÕÜ ÿ ñ Ç", QByteArray("Acao AEIOU y n C")},
      {"1º 2ª 5€ Ýæß", QByteArray("1  2  5     ")},
      {"a\r\nb\r\n", QByteArray("a\nb\n")},
      {"<<NAO_E_TAG>> <<bold_on>>", QByteArray("<<NAO_E_TAG>> <<bold_on>>")},
      // an unclosed QR opener is dropped and the payload prints as text
      {"x<<QRCODE_DATA:pague aqui", QByteArray("xpague aqui")},
      {"a<<QRCODE_DATA:   >>b<<QRCODE_DATA:>>c", QByteArray("abc")},
      {"<<LOGO_HEADER>>t<<LOGO_FOOTER>>", QByteArray("t")},  // no logo files: nothing
  };
  for (const auto& c : casos) {
    const QByteArray bytes = ImpressaoService::_gerarBytesEscPos(QString::fromUtf8(c.texto), true, true);
    EXPECT_EQ(corpo(bytes, true), c.esperado) << c.texto;
    EXPECT_TRUE(bytes.endsWith(kFim + kCorte)) << c.texto;
  }
  // no cut at the end without cortarPapel, but a <<CUT>> in the text still cuts there
  const QByteArray semCorte = ImpressaoService::_gerarBytesEscPos(QStringLiteral("a<<CUT>>b<<BIG_ON>>"), false, true);
  EXPECT_TRUE(semCorte.endsWith(QByteArray("\x1d\x21\x11", 3) + kFim));  // BIG left open, closed by the end
  EXPECT_EQ(semCorte.count(kCorte), 1);

  const QString sep30(30, QLatin1Char('-'));
  EXPECT_TRUE(ImpressaoService::isTextoLargo(QStringLiteral("sem separador")));
  EXPECT_FALSE(ImpressaoService::isTextoLargo(sep30 + QStringLiteral("\n") + QString(44, QLatin1Char('-'))));
  EXPECT_TRUE(ImpressaoService::isTextoLargo(sep30 + QStringLiteral("\n") + QString(44, QLatin1Char('='))));
  EXPECT_EQ(
      ImpressaoService::_removerAcentos(QStringLiteral("ÀÁÂÃÄÅÈÉÊËÌÍÎÏÒÓÔÕÖØÙÚÛÜÑÇàáâãäåèéêëìíîïòóôõöøùúûüÿñçÝý")),
      QStringLiteral("AAAAAAEEEEIIIIOOOOOOUUUUNCaaaaaaeeeeiiiioooooouuuuyncÝý"));
}

TEST(ImpressaoEscPosTest, QrRasterReadsBackAsThePayload) {
  if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty()) GTEST_SKIP() << "zbarimg ausente";
  QTemporaryDir pasta;
  const QString payload = QStringLiteral("00020126580014br.gov.bcb.pix0136chave-ação@loja.com.br5204000053039865802BR");
  const QByteArray raster = ImpressaoService::gerarBytesQrCodeRaster(payload);
  const QImage img = imagemDoRaster(raster);
  ASSERT_FALSE(img.isNull());
  // 4 dots a module, 3 modules of quiet zone on each side
  EXPECT_EQ(img.height() % 4, 0);
  EXPECT_EQ(((img.height() / 4) - 6 - 17) % 4, 0);
  EXPECT_EQ(lerQr(img, pasta.path()).toStdString(), payload.toStdString());

  // inside a receipt, the tag's payload keeps its accents while the text around is folded
  const QByteArray recibo = ImpressaoService::_gerarBytesEscPos(
      QStringLiteral("Pagar ação\n<<QRCODE_DATA: ") + payload + QStringLiteral(" >>\nfim"), true, true);
  EXPECT_EQ(corpo(recibo, true), QByteArray("Pagar acao\n") + raster + QByteArray("\nfim"));

  // too long for version 40 at level M: no code, the rest still prints
  const QString enorme(3000, QLatin1Char('x'));
  EXPECT_TRUE(ImpressaoService::gerarBytesQrCodeRaster(enorme).isEmpty());
  EXPECT_EQ(corpo(ImpressaoService::_gerarBytesEscPos(
                      QStringLiteral("a<<QRCODE_DATA:") + enorme + QStringLiteral(">>b"), true, true),
                  true),
            QByteArray("ab"));
}

TEST(ImpressaoEscPosTest, ImageRasterThresholdsAlphaAndLuminance) {
  QImage img(10, 2, QImage::Format_ARGB32);
  img.fill(Qt::white);
  img.setPixel(0, 0, qRgba(0, 0, 0, 255));        // black
  img.setPixel(1, 0, qRgba(0, 0, 0, 30));         // transparent: white
  img.setPixel(2, 0, qRgba(200, 200, 200, 255));  // luminance 200: black
  img.setPixel(9, 1, qRgba(215, 215, 215, 255));  // luminance 215: white
  img.setPixel(8, 1, qRgba(10, 10, 10, 255));
  const QByteArray r = ImpressaoService::gerarBytesImagemRaster(img, 10);
  const QByteArray esperado = QByteArray("\n\x1b\x61\x01\x1d\x76\x30\x00\x02\x00\x02\x00", 12) +
                              QByteArray("\xa0\x00\x00\x80\x1b\x61\x00\n", 8);
  EXPECT_EQ(r, esperado);
  EXPECT_TRUE(ImpressaoService::gerarBytesImagemRaster(QImage(), 144).isEmpty());
}

TEST(ImpressaoEscPosTest, CopiesAreClampedAndARefusedJobIsAFailure) {
  auto fake = ImpressoraFake::instalar();
  auto& impressao = ImpressaoService::instance();
  EXPECT_TRUE(impressao.imprimirCupom(QStringLiteral("teste"), QStringLiteral("Termica-80mm"), 9).sucesso());
  EXPECT_EQ(fake->jobs().size(), 5);
  EXPECT_TRUE(impressao.imprimirCupom(QStringLiteral("teste"), QStringLiteral("Padrão do Windows"), 0).sucesso());
  EXPECT_EQ(fake->jobs().size(), 6);
  EXPECT_EQ(fake->jobs().last().impressora, "Termica-80mm");
  EXPECT_EQ(fake->jobs().last().dados, ImpressaoService::_gerarBytesEscPos(QStringLiteral("teste"), true, true));

  // the printer's refusal reaches the caller, and no further copies are sent
  fake->proximaSituacao = ResultadoImpressaoRaw::Situacao::falhou;
  EXPECT_FALSE(impressao.imprimirCupom(QStringLiteral("teste"), QStringLiteral("Termica-80mm"), 3).sucesso());
  EXPECT_EQ(fake->jobs().size(), 7);
  fake->proximaSituacao = ResultadoImpressaoRaw::Situacao::naFila;
  EXPECT_FALSE(impressao.imprimirCupom(QStringLiteral("teste"), QStringLiteral("Termica-80mm")).sucesso());
  fake->proximaSituacao = ResultadoImpressaoRaw::Situacao::concluido;
  const auto desconhecida = impressao.imprimirCupom(QStringLiteral("teste"), QStringLiteral("Não Existe"));
  EXPECT_FALSE(desconhecida.aceito());
  EXPECT_FALSE(desconhecida.mensagem.isEmpty());
}

TEST(ImpressaoEscPosTest, DeviceFileAndNetworkPortGetTheBytesAndReportADeadPrinter) {
  auto fake = ImpressoraFake::instalar();  // nothing of this may reach the spooler
  QTemporaryDir pasta;
  const QString fifo = pasta.filePath(QStringLiteral("lp0"));
  ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);

  // device file: the reader end stands for the printer
  QByteArray lido;
  std::thread leitor([&] {
    const int fd = ::open(fifo.toLocal8Bit().constData(), O_RDONLY);
    char buf[4096];
    ssize_t r;
    while ((r = ::read(fd, buf, sizeof buf)) > 0) lido.append(buf, r);
    ::close(fd);
  });
  // the writer must find the reader already there
  QThread::msleep(100);
  EXPECT_TRUE(aguardarGaveta(fifo));
  leitor.join();
  EXPECT_EQ(lido, ImpressaoService::comandoGaveta());
  EXPECT_EQ(lido.size(), 11);

  // a device nobody reads, or one that is not there: failure, and no file is created
  EXPECT_FALSE(aguardarGaveta(fifo));
  const QString ausente = pasta.filePath(QStringLiteral("usb/lp9"));
  EXPECT_FALSE(ImpressaoService::instance().imprimirCupom(QStringLiteral("x"), ausente).aceito());
  EXPECT_FALSE(QFile::exists(ausente));

  // network printer's raw port
  {
    Porta9100 porta;
    EXPECT_TRUE(aguardarGaveta(porta.nome()));
    const auto r = ImpressaoService::instance().imprimirCupom(QStringLiteral("Olá\n"), porta.nome(), 2);
    EXPECT_TRUE(r.sucesso()) << r.mensagem.toStdString();
    for (int i = 0; i < 100 && porta.jobs().size() < 3; ++i) QThread::msleep(10);
    const auto jobs = porta.jobs();
    ASSERT_EQ(jobs.size(), 3);
    EXPECT_EQ(jobs[0], ImpressaoService::comandoGaveta());
    EXPECT_EQ(jobs[1], ImpressaoService::_gerarBytesEscPos(QStringLiteral("Olá\n"), true, true));
    EXPECT_EQ(jobs[2], jobs[1]);
  }
  // the same port with nobody listening
  const auto r = ImpressaoService::instance().imprimirCupom(QStringLiteral("x"), QStringLiteral("127.0.0.1:9"));
  EXPECT_FALSE(r.aceito());
  EXPECT_TRUE(fake->jobs().isEmpty());
}

TEST(ImpressaoEscPosTest, PrinterListHasTheDefaultFirstAndNoDuplicates) {
  auto fake = ImpressoraFake::instalar();
  fake->impressoras = {QStringLiteral("Laser"), QStringLiteral("Padrão do Windows"), QStringLiteral("Laser"),
                       QStringLiteral("  "), QStringLiteral("laser")};
  const QStringList lista = ImpressaoService::instance().listarImpressorasDisponiveis();
  EXPECT_EQ(lista, QStringList({ImpressoraBackend::nomePadraoSistema(), "Laser", "laser"}));
#ifndef Q_OS_WIN
  EXPECT_EQ(lista.first(), QStringLiteral("Impressora padrão do sistema"));
  EXPECT_FALSE(lista.join('|').contains(QStringLiteral("Windows"))) << lista.join('|').toStdString();
#endif
  // a name stored on another system still reaches the default printer
  fake->impressoras = {QStringLiteral("Termica-80mm")};
  fake->padrao = QStringLiteral("Termica-80mm");
  for (const QString& nome : {QStringLiteral("Padrão do Windows"), QStringLiteral("Padrão do Sistema"),
                              ImpressoraBackend::nomePadraoSistema(), QString()})
    EXPECT_TRUE(ImpressaoService::instance().imprimirCupom(QStringLiteral("x"), nome).sucesso()) << nome.toStdString();
}

// The closing summary the printer refused is told once, with what to do and the summary's
// markup for its PDF; one the spooler still holds in its queue is not told.
TEST(ImpressaoEscPosTest, AFailedClosingPrintIsToldWithWhatToDoAndItsPdfAndAQueuedOneIsNot) {
  auto fake = ImpressoraFake::instalar();
  fake->padrao.reset();
  QList<FalhaImpressao> avisos;
  auto& impressao = ImpressaoService::instance();
  impressao.definirAvisoFalha([&](const FalhaImpressao& f) { avisos << f; });
  PedidoImpressaoCaixa pedido;
  pedido.tipo = PedidoImpressaoCaixa::Tipo::fechamentoCaixa;
  pedido.operador = QStringLiteral("Maria Operadora");
  impressao.imprimirFechamentoCaixa(pedido);
  impressao.aguardarImpressoes();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !avisos.isEmpty(); }, 2000));
  ASSERT_EQ(avisos.size(), 1);
  const QString texto = avisos[0].mensagem() + QLatin1Char('\n') + avisos[0].oQueFazer();
  for (const char* parte : {"O resumo do fechamento de caixa não foi impresso", "Nenhuma impressora padrão",
                            "Configurações > Terminais e Equipamentos", "tente novamente", "PDF"})
    EXPECT_TRUE(texto.contains(QString::fromUtf8(parte))) << parte << "\n" << texto.toStdString();
#ifndef Q_OS_WIN
  EXPECT_FALSE(texto.contains(QStringLiteral("Windows"))) << texto.toStdString();
#endif
  // the notice makes the summary's PDF (on the UI thread) from the markup told
  EXPECT_TRUE(avisos[0].cupom.contains(QStringLiteral("Maria Operadora"))) << avisos[0].cupom.toStdString();
  EXPECT_TRUE(FiscalDanfeService::cupomMarcadoEmPdf(avisos[0].cupom, QStringLiteral("Fechamento")).startsWith("%PDF-"));
  EXPECT_TRUE(avisos[0].nomePdf.endsWith(QStringLiteral(".pdf")));

  // accepted and still in the spooler's queue: it may yet print
  fake->padrao = QStringLiteral("Termica-80mm");
  fake->impressoras = {QStringLiteral("Termica-80mm")};
  fake->proximaSituacao = ResultadoImpressaoRaw::Situacao::naFila;
  impressao.imprimirFechamentoCaixa(pedido);
  impressao.aguardarImpressoes();
  QCoreApplication::processEvents();
  EXPECT_EQ(avisos.size(), 1);
  impressao.definirAvisoFalha({});
  impressao.limparPedidos();
}
