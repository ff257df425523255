// Receipt markup to ESC/POS: the tags, the 7-bit text, and the QR and logo rasters.
#include "services/printing/impressao_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <qrencode.h>

#include <cerrno>
#include <cstring>

#include "core/utils/log.h"
#include "core/utils/trava.h"

namespace {

// Relative paths, looked up by _carregarBytesAssetSync in several folders.
const QString kAssetCabecalho = QStringLiteral("assets/images/sistema/balcora_icone.png");
const QString kAssetRodape = QStringLiteral("assets/images/sistema/balcora_logo_2.png");

// A markup tag and the printer command that replaces it.
struct Tag {
  QLatin1String texto;
  QByteArray bytes;
};

// The lengths are given explicitly because several commands contain a zero byte, at which a plain
// C string would end. No tag here is the beginning of another, so the order of the list does not
// matter.
const QList<Tag>& tagsSimples() {
  static const QList<Tag> tags{
      {QLatin1String("<<BOLD_ON>>"), QByteArray("\x1b\x45\x01", 3)},
      {QLatin1String("<<BOLD_OFF>>"), QByteArray("\x1b\x45\x00", 3)},
      {QLatin1String("<<REVERSE_ON>>"), QByteArray("\x1d\x42\x01", 3)},
      {QLatin1String("<<REVERSE_OFF>>"), QByteArray("\x1d\x42\x00", 3)},
      {QLatin1String("<<BIG_ON>>"), QByteArray("\x1d\x21\x11", 3)},
      {QLatin1String("<<BIG_OFF>>"), QByteArray("\x1d\x21\x00", 3)},
      {QLatin1String("<<CUT>>"), QByteArray("\x1d\x56\x42\x00", 4)},
  };
  return tags;
}

// GS v 0 header of a raster `largura` dots wide and `altura` rows high, centred.
QByteArray cabecalhoRaster(int bytesPorLinha, int altura) {
  QByteArray out;
  out += '\n';
  out += QByteArray("\x1b\x61\x01", 3);
  out += QByteArray("\x1d\x76\x30\x00", 4);
  // Width in bytes and height in rows each go low byte first: a height of 300 is sent as 44 and 1
  // (1 * 256 + 44). The printer then takes exactly width times height bytes as image, so the rows
  // that follow must match these numbers.
  out += static_cast<char>(bytesPorLinha % 256);
  out += static_cast<char>(bytesPorLinha / 256);
  out += static_cast<char>(altura % 256);
  out += static_cast<char>(altura / 256);
  return out;
}

// Returns to left alignment, undoing the centring of cabecalhoRaster; without it the text after an
// image would stay centred.
QByteArray rodapeRaster() {
  QByteArray out("\x1b\x61\x00", 3);
  out += '\n';
  return out;
}

// Guards the four entries of cacheLogo, which are read and written from whichever thread is
// printing.
Trava& mutexLogos() {
  static Trava m{"impressao_escpos:m"};
  return m;
}

// header wide, header narrow, footer wide, footer narrow
QByteArray& cacheLogo(int i) {
  static QByteArray caches[4];
  return caches[i];
}

// Gives the raster of a logo, made once for each index. The key is the index alone, so an index
// must always go with the same image and width. A failure returns empty and is not stored, so the
// next receipt tries again.
QByteArray obterLogo(const QString& asset, int indiceCache, int largura) {
  {
    std::lock_guard lock(mutexLogos());
    if (!cacheLogo(indiceCache).isEmpty()) return cacheLogo(indiceCache);
  }
  // Loading and scaling run without the lock. Two threads may then both build the same raster,
  // which costs time but stores equal bytes.
  const auto bytes = ImpressaoService::_carregarBytesAssetSync(asset);
  if (!bytes) return {};
  QImage imagem;
  if (!imagem.loadFromData(*bytes, "PNG")) return {};
  const QByteArray raster = ImpressaoService::gerarBytesImagemRaster(imagem, largura);
  if (raster.isEmpty()) return {};
  std::lock_guard lock(mutexLogos());
  cacheLogo(indiceCache) = raster;
  return raster;
}

bool temSequencia(const QString& texto, QChar c, int n) { return texto.contains(QString(n, c)); }

}  // namespace

// Replaces one character by one character and so keeps the length: _gerarBytesEscPos relies on
// positions being the same in the original and in the result.
QString ImpressaoService::_removerAcentos(const QString& texto) {
  static const QString de = QStringLiteral("ÀÁÂÃÄÅÈÉÊËÌÍÎÏÒÓÔÕÖØÙÚÛÜÑÇàáâãäåèéêëìíîïòóôõöøùúûüÿñç");
  static const QString para = QStringLiteral("AAAAAAEEEEIIIIOOOOOOUUUUNCaaaaaaeeeeiiiioooooouuuuync");
  QString out = texto;
  for (QChar& c : out) {
    if (c.unicode() < 0xC0) continue;
    const qsizetype i = de.indexOf(c);
    if (i >= 0) c = para.at(i);
  }
  return out;
}

// Judges the paper by the rules drawn in the text: narrow only with a run of 30 '-' and no run of
// 44 '='. A line of 32 dashes alone gives narrow; adding a line of 48 '=' gives wide, and so does
// a text with no rules at all.
bool ImpressaoService::isTextoLargo(const QString& texto) {
  return !(temSequencia(texto, QLatin1Char('-'), 30) && !temSequencia(texto, QLatin1Char('='), 44));
}

// Walks the text once, replacing tags by commands and images and passing the other characters on
// as single bytes. `largo` only chooses the size of the logos.
QByteArray ImpressaoService::_gerarBytesEscPos(const QString& texto, bool cortarPapel, bool largo) {
  QByteArray out;
  out.reserve(texto.size() + 64);
  // initialise, table 0 (7-bit text only), emphasis and double strike on, font A, 32-dot lines
  out += QByteArray("\x1b\x40\x1b\x74\x00\x1b\x45\x01\x1b\x47\x01\x1b\x4d\x00\x1b\x33\x20", 17);

  const QString dobrado = _removerAcentos(texto);
  const QLatin1String logoCabecalho("<<LOGO_HEADER>>");
  const QLatin1String logoRodape("<<LOGO_FOOTER>>");
  const QLatin1String qr("<<QRCODE_DATA:");
  qsizetype i = 0;
  const qsizetype n = dobrado.size();
  while (i < n) {
    const QChar c = dobrado.at(i);
    // A "<<" that opens no known tag falls through to the end of the loop and prints as ordinary
    // characters.
    if (c == QLatin1Char('<') && i + 1 < n && dobrado.at(i + 1) == QLatin1Char('<')) {
      const QStringView resto = QStringView(dobrado).mid(i);
      if (resto.startsWith(logoCabecalho)) {
        out += obterBytesLogoCabecalhoTermico(largo);
        i += logoCabecalho.size();
        continue;
      }
      if (resto.startsWith(logoRodape)) {
        out += obterBytesLogoRodapeTermico(largo);
        i += logoRodape.size();
        continue;
      }
      bool achou = false;
      for (const Tag& t : tagsSimples()) {
        if (resto.startsWith(t.texto)) {
          out += t.bytes;
          i += t.texto.size();
          achou = true;
          break;
        }
      }
      if (achou) continue;
      if (resto.startsWith(qr)) {
        // The first ">>" after the opener closes the tag, so the content cannot contain that pair
        // itself.
        const qsizetype fim = dobrado.indexOf(QLatin1String(">>"), i);
        if (fim < 0) {
          // unclosed: the opener is dropped and the rest prints as text
          i += qr.size();
          continue;
        }
        const qsizetype inicio = i + qr.size();
        // Cut from `texto` with positions found in `dobrado`, which works because both have the
        // same length.
        const QString payload = texto.mid(inicio, fim - inicio).trimmed();  // accents kept
        if (!payload.isEmpty()) out += gerarBytesQrCodeRaster(payload);
        i = fim + 2;
        continue;
      }
    }
    const char16_t u = c.unicode();
    if (u == u'\r') {
      ++i;
      continue;
    }
    // A character outside the basic plane takes two UTF-16 units; handling both here gives one
    // space instead of two.
    if (c.isHighSurrogate() && i + 1 < n && dobrado.at(i + 1).isLowSurrogate()) {
      out += ' ';
      i += 2;
      continue;
    }
    // What is still outside ASCII after the accents are gone, such as a long dash, becomes a space
    // and so keeps the columns aligned.
    out += u >= 128 ? ' ' : static_cast<char>(u);
    ++i;
  }

  // reverse off, normal size, emphasis off, feed four lines
  out += QByteArray("\x1d\x42\x00\x1d\x21\x00\x1b\x45\x00\x1b\x64\x04", 12);
  if (cortarPapel) out += QByteArray("\x1d\x56\x42\x00", 4);
  return out;
}

QByteArray ImpressaoService::gerarBytesQrCodeRaster(const QString& payload) {
  const QByteArray dados = payload.toUtf8();
  if (payload.trimmed().isEmpty()) return {};
  // Version 0 lets the library take the smallest symbol that holds the data. The result must be
  // released with QRcode_free, done below once the rows are written.
  QRcode* codigo = QRcode_encodeData(static_cast<int>(dados.size()),
                                     reinterpret_cast<const unsigned char*>(dados.constData()), 0, QR_ECLEVEL_M);
  if (!codigo) {
    Log::warn(QStringLiteral("Erro ao renderizar QR Code ESC/POS Raster: ") +
              (errno == ERANGE ? QStringLiteral("conteúdo grande demais para um QR Code")
                               : QString::fromLocal8Bit(std::strerror(errno))));
    return {};
  }
  const int modulos = codigo->width;
  constexpr int kPontosPorModulo = 4;
  constexpr int kMargem = 3;
  // A symbol of 21 modules gives (21 + 6) * 4 = 108 dots a side and 14 bytes a row; the last 4
  // bits of each row stay white.
  const int lado = (modulos + 2 * kMargem) * kPontosPorModulo;
  const int bytesPorLinha = (lado + 7) / 8;
  QByteArray out = cabecalhoRaster(bytesPorLinha, lado);
  QByteArray linha(bytesPorLinha, '\0');
  for (int y = 0; y < lado; ++y) {
    linha.fill('\0');
    // Dots 0 to 11 give -3 to -1, the margin; dot 12 is the first of module 0.
    const int my = y / kPontosPorModulo - kMargem;
    if (my >= 0 && my < modulos) {
      for (int x = 0; x < lado; ++x) {
        const int mx = x / kPontosPorModulo - kMargem;
        if (mx < 0 || mx >= modulos) continue;
        // The lowest bit of a module's byte tells dark from light. The leftmost dot is the highest
        // bit of a byte: x = 12 sets 0x08 in byte 1.
        if (codigo->data[my * modulos + mx] & 1) linha[x / 8] = static_cast<char>(linha[x / 8] | (0x80 >> (x % 8)));
      }
    }
    out += linha;
  }
  QRcode_free(codigo);
  out += rodapeRaster();
  return out;
}

QByteArray ImpressaoService::gerarBytesImagemRaster(const QImage& imagem, int larguraPontos) {
  if (imagem.isNull() || larguraPontos <= 0 || imagem.width() <= 0) {
    Log::warn(QStringLiteral("Erro ao converter imagem para ESC/POS Raster: imagem vazia"));
    return {};
  }
  // Keeps the proportions: 300 x 200 pixels at 144 dots gives 96 rows. The height must fit the two
  // bytes of the raster header, hence the limit below.
  const int altura = qRound(static_cast<double>(larguraPontos) * imagem.height() / imagem.width());
  if (altura <= 0 || altura > 65535) {
    Log::warn(QStringLiteral("Erro ao converter imagem para ESC/POS Raster: altura inválida"));
    return {};
  }
  // The ARGB32 format is what allows each scan line to be read as QRgb values below.
  const QImage escalada = imagem.scaled(larguraPontos, altura, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_ARGB32);
  const int bytesPorLinha = (larguraPontos + 7) / 8;
  QByteArray out = cabecalhoRaster(bytesPorLinha, altura);
  QByteArray linha(bytesPorLinha, '\0');
  for (int y = 0; y < altura; ++y) {
    linha.fill('\0');
    const auto* px = reinterpret_cast<const QRgb*>(escalada.constScanLine(y));
    for (int x = 0; x < larguraPontos; ++x) {
      const QRgb p = px[x];
      const double luminancia = 0.299 * qRed(p) + 0.587 * qGreen(p) + 0.114 * qBlue(p);
      // Nearly transparent pixels and light ones stay white. Pure red has a luminance of about 76
      // and prints; pure yellow, about 226, does not.
      if (qAlpha(p) > 40 && luminancia < 210) linha[x / 8] = static_cast<char>(linha[x / 8] | (0x80 >> (x % 8)));
    }
    out += linha;
  }
  out += rodapeRaster();
  return out;
}

QByteArray ImpressaoService::obterBytesLogoCabecalhoTermico(bool largo) {
  // The widths here and in the footer are multiples of 8, so no row has padding bits. Each pair of
  // index and width belongs together, as the cache does not check the width.
  return obterLogo(kAssetCabecalho, largo ? 0 : 1, largo ? 144 : 128);
}

QByteArray ImpressaoService::obterBytesLogoRodapeTermico(bool largo) {
  return obterLogo(kAssetRodape, largo ? 2 : 3, largo ? 336 : 272);
}

// The first candidate that exists as a file decides: if it cannot be opened the search ends there.
// The relative candidates depend on the current directory of the process.
std::optional<QByteArray> ImpressaoService::_carregarBytesAssetSync(const QString& caminho) {
  const QString nome = caminho.section(QLatin1Char('/'), -1);
  const QStringList candidatos{
      caminho,
      QStringLiteral("assets/images/sistema/") + nome,
      QStringLiteral("assets/images/") + nome,
      QDir::currentPath() + QLatin1Char('/') + caminho,
      QDir::current().filePath(QStringLiteral("data/") + caminho),
  };
  for (const QString& c : candidatos) {
    if (!QFileInfo(c).isFile()) continue;
    QFile f(c);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return f.readAll();
  }
  return std::nullopt;
}
