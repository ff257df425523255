/*
 * Supplies printing with a QR code image, the SMTP settings and a customer's e-mail address. The
 * settings come from a function registered through definirFonteSmtp and held in a lock-guarded
 * static; until one is registered, they are default-constructed. Both e-mail lookups share a
 * helper that logs a failed read and answers as if there were no address.
 */
#include "services/printing/documento_impressao_apoio.h"

#include <qrencode.h>

#include <mutex>

#include "core/database/database_helper.h"
#include "core/utils/log.h"
#include "core/utils/trava.h"

namespace {

// A function-local static is built on first use, so a registration made during another file's
// static initialisation still finds it ready.
Trava& mutexFonte() {
  static Trava m{"documento_impressao_apoio:m"};
  return m;
}
std::function<ConfiguracaoSmtp()>& fonte() {
  static std::function<ConfiguracaoSmtp()> f;
  return f;
}

}  // namespace

namespace DocumentoImpressaoApoio {

QImage imagemQrCode(const QString& conteudo) {
  const QByteArray dados = conteudo.toUtf8();
  if (conteudo.trimmed().isEmpty()) return {};
  // Version 0 lets the library choose the smallest symbol that holds the bytes. It returns null
  // when encoding fails, for instance on content that is too long, and the caller then gets a null
  // image.
  QRcode* codigo = QRcode_encodeData(static_cast<int>(dados.size()),
                                     reinterpret_cast<const unsigned char*>(dados.constData()), 0, QR_ECLEVEL_M);
  if (!codigo) return {};
  // QR readers need a quiet zone of four modules on each side. At one pixel per module, a symbol
  // 21 wide gives an image of 29 by 29.
  constexpr int kMargem = 4;
  const int n = codigo->width;
  QImage img(n + 2 * kMargem, n + 2 * kMargem, QImage::Format_RGB32);
  img.fill(Qt::white);
  // Modules are stored row by row, and only the lowest bit of each byte means black; the others
  // are the library's own flags.
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      if (codigo->data[y * n + x] & 1) img.setPixel(x + kMargem, y + kMargem, qRgb(0, 0, 0));
  // The library allocated the symbol, so its own function must free it; an early return added
  // above would leak it.
  QRcode_free(codigo);
  return img;
}

void definirFonteSmtp(std::function<ConfiguracaoSmtp()> f) {
  std::lock_guard lock(mutexFonte());
  fonte() = std::move(f);
}

ConfiguracaoSmtp configuracaoSmtp() {
  std::function<ConfiguracaoSmtp()> f;
  {
    std::lock_guard lock(mutexFonte());
    // Copied under the lock and called after its release, so a slow source blocks nobody and one
    // that calls definirFonteSmtp does not deadlock.
    f = fonte();
  }
  return f ? f() : ConfiguracaoSmtp{};
}

namespace {
std::optional<QString> primeiroEmail(const QString& sql, const QVariantList& args) {
  try {
    const auto db = DatabaseHelper::instance().database();
    if (!db) return std::nullopt;
    const DbRows rows = db->rawQuery(sql, args);
    if (rows.isEmpty()) return std::nullopt;
    // A null or blank address counts as none, so callers never receive an empty string.
    const QString e = rows.first().value(QStringLiteral("email")).toString().trimmed();
    if (e.isEmpty()) return std::nullopt;
    return e;
  } catch (const std::exception& ex) {
    Log::warn(QStringLiteral("[MODAL_IMPRESSAO] E-mail do cliente não lido: ") + QString::fromUtf8(ex.what()));
    return std::nullopt;
  }
}
}  // namespace

std::optional<QString> emailDoCliente(const QString& clienteId) {
  if (clienteId.trimmed().isEmpty()) return std::nullopt;
  return primeiroEmail(QStringLiteral("SELECT email FROM clientes WHERE id = ? LIMIT 1"), {clienteId});
}

std::optional<QString> emailPorDocumento(const QString& documento) {
  // The query strips dots, dashes and slashes from the stored value, so the input is reduced to
  // digits to match: "1.2-3/4" searches for "1234".
  QString digitos;
  for (const QChar c : documento)
    if (c.isDigit()) digitos += c;
  if (digitos.isEmpty()) return std::nullopt;
  return primeiroEmail(QStringLiteral("SELECT email FROM clientes WHERE REPLACE(REPLACE(REPLACE(cpf_cnpj, '.', ''), "
                                      "'-', ''), '/', '') = ? LIMIT 1"),
                       {digitos});
}

}  // namespace DocumentoImpressaoApoio
