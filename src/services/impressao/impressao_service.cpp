/*
 * Takes print requests and talks to receipt printers. Requests for cash sessions and sales are
 * logged as unavailable and appended to two lists guarded by one mutex, from which callers take
 * copies. The test page and the drawer kick do go out, as raw ESC/POS bytes handed to the current
 * printer backend: the page blocks its caller, while the drawer runs on a worker and answers
 * through a callback.
 */
#include "services/impressao/impressao_service.h"

#include <QCoreApplication>

#include "core/utils/log.h"
#include "core/utils/run_in_background.h"
#include "platform/impressoras/impressora_backend.h"

#include <QDateTime>
#include <QHash>

namespace {

const QString kImpressoraPadraoSistema = QStringLiteral("Padrão do Windows");

// Receipt printers are put on CP850 (ESC t 2); Portuguese letters are mapped, anything
// else outside ASCII becomes '?'.
QByteArray textoEscPos(const QString& texto) {
  // Keys are single precomposed letters, so "Ação" becomes 41 87 C6 6F in hex, while an "a"
  // followed by a combining tilde comes out as "a?".
  static const QHash<char16_t, char> cp850{
      {u'Ç', '\x80'}, {u'ü', '\x81'}, {u'é', '\x82'}, {u'â', '\x83'}, {u'à', '\x85'}, {u'ç', '\x87'}, {u'ê', '\x88'},
      {u'É', '\x90'}, {u'ô', '\x93'}, {u'á', '\xa0'}, {u'í', '\xa1'}, {u'ó', '\xa2'}, {u'ú', '\xa3'}, {u'ª', '\xa6'},
      {u'º', '\xa7'}, {u'Á', '\xb5'}, {u'Â', '\xb6'}, {u'À', '\xb7'}, {u'ã', '\xc6'}, {u'Ã', '\xc7'}, {u'Ê', '\xd2'},
      {u'Í', '\xd6'}, {u'Ó', '\xe0'}, {u'Ô', '\xe2'}, {u'õ', '\xe4'}, {u'Õ', '\xe5'}, {u'Ú', '\xe9'}, {u'Ü', '\x9a'}};
  QByteArray out;
  out.reserve(texto.size());
  // One byte goes out for each UTF-16 unit, so a character that needs a surrogate pair prints as
  // two question marks.
  for (const QChar c : texto) {
    if (c.unicode() < 0x80) {
      out += static_cast<char>(c.unicode());
    } else {
      out += cp850.value(c.unicode(), '?');
    }
  }
  return out;
}

}  // namespace

ImpressaoService& ImpressaoService::instance() {
  static ImpressaoService s;
  return s;
}

void ImpressaoService::registrar(const PedidoImpressaoCaixa& pedido, const char* oQue) {
  {
    // The lock covers just the append; the log line is written after it is released.
    std::lock_guard lock(mutex_);
    pedidos_ << pedido;
  }
  Log::warn(QStringLiteral("[ImpressaoService] impressão indisponível: %1 do caixa %2 (impressora \"%3\")")
                .arg(QString::fromLatin1(oQue), pedido.caixa.rotulo(), pedido.impressora));
}

// The word in the log comes from the method called, here and in the next one; pedido.tipo is not
// consulted.
void ImpressaoService::imprimirFechamentoCaixa(const PedidoImpressaoCaixa& pedido) { registrar(pedido, "fechamento"); }

void ImpressaoService::abrirParaCaixa(const PedidoImpressaoCaixa& pedido) { registrar(pedido, "resumo"); }

void ImpressaoService::imprimirVenda(const PedidoImpressaoVenda& pedido) {
  {
    std::lock_guard lock(mutex_);
    pedidosVenda_ << pedido;
  }
  // Indexed by the value of PedidoImpressaoVenda::Tipo, so the order must follow that enum:
  // comprovanteFiado is 2 and gives "comprovante de fiado". A new kind needs its text here, or the
  // index runs past the end.
  static const char* const kTipos[] = {"cupom não fiscal", "DANFE NFC-e", "comprovante de fiado",
                                       "comprovante de cartão"};
  Log::warn(QStringLiteral("[ImpressaoService] impressão indisponível: %1 da venda %2 (impressora \"%3\")")
                .arg(QString::fromUtf8(kTipos[static_cast<int>(pedido.tipo)]), pedido.numeroVenda, pedido.impressora));
}

// Returns a copy taken under the lock; requests registered later do not show up in it.
QList<PedidoImpressaoVenda> ImpressaoService::pedidosVendaRegistrados() const {
  std::lock_guard lock(mutex_);
  return pedidosVenda_;
}

QList<PedidoImpressaoCaixa> ImpressaoService::pedidosRegistrados() const {
  std::lock_guard lock(mutex_);
  return pedidos_;
}

void ImpressaoService::limparPedidos() {
  std::lock_guard lock(mutex_);
  pedidos_.clear();
  pedidosVenda_.clear();
}

QStringList ImpressaoService::listarImpressorasDisponiveis() const {
  QStringList nomes{kImpressoraPadraoSistema};
  try {
    for (const QString& nome : ImpressoraBackend::atual()->listarImpressoras()) {
      // Blank names are dropped and duplicates are found by exact comparison, so names that differ
      // in case both stay.
      if (!nome.trimmed().isEmpty() && !nomes.contains(nome)) nomes.append(nome);
    }
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[ImpressaoService] Falha ao listar impressoras: ") + QString::fromUtf8(e.what()));
  }
  return nomes;
}

ResultadoImpressaoRaw ImpressaoService::imprimirTesteConfiguracao(const QString& impressora,
                                                                  const QString& larguraPapel, bool cortarPapel) const {
  // "58mm" gives 32 columns; other texts, the empty one included, give 48 and are labelled 80mm.
  // The dashed rule is as long as the column count, so it fills one line.
  const bool estreita = larguraPapel.trimmed().startsWith(QLatin1String("58"));
  const int colunas = estreita ? 32 : 48;
  const QString linha(colunas, QLatin1Char('-'));
  QByteArray dados;
  dados += QByteArray("\x1b\x40", 2);      // ESC @: reset
  // Sent after the reset, which would put the printer back on its default code page and spoil the
  // accented letters.
  dados += QByteArray("\x1b\x74\x02", 3);  // ESC t 2: CP850
  dados += QByteArray("\x1b\x61\x01", 3);  // centred
  // ESC E 1 turns emphasis on for the title; the same command with 0 ends it.
  dados += QByteArray("\x1b\x45\x01", 3);
  dados += textoEscPos(QStringLiteral("PÁGINA DE TESTE\n"));
  // The explicit length keeps the final zero byte, which a constructor that looks for a terminator
  // would drop.
  dados += QByteArray("\x1b\x45\x00", 3);
  dados += textoEscPos(linha + QLatin1Char('\n'));
  dados += textoEscPos(QStringLiteral("Impressora: %1\n").arg(impressora));
  dados += textoEscPos(QStringLiteral("Bobina: %1 (%2 colunas)\n")
                           .arg(estreita ? QStringLiteral("58mm") : QStringLiteral("80mm"))
                           .arg(colunas));
  dados +=
      textoEscPos(QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) + QLatin1Char('\n'));
  dados += textoEscPos(QStringLiteral("Acentuação: ÁÉÍÓÚ ÇÃÕ àêô\n"));
  dados += textoEscPos(linha + QLatin1Char('\n'));
  dados += QByteArray("\n\n\n", 3);
  if (cortarPapel) dados += QByteArray("\x1d\x56\x42\x00", 4);  // GS V B 0: feed and cut
  return ImpressoraBackend::atual()->imprimirRaw(impressora, dados, QStringLiteral("Balcora - página de teste"));
}

QByteArray ImpressaoService::comandoGaveta() {
  // Each ESC p names a connector, 0 then 1, and its pulse times in units of 2 ms: 25 is 50 ms on,
  // 250 is 500 ms off. The casts are needed because 250 does not fit a signed char, and sizeof
  // gives exactly 11 bytes, zeros included.
  static const char bytes[] = {27, 112, 0, 25, static_cast<char>(250), 27, 112, 1, 25, static_cast<char>(250), 7};
  return QByteArray(bytes, sizeof(bytes));
}

void ImpressaoService::abrirGaveta(const QString& impressora, std::function<void(bool)> done) {
  // Trimmed into a local copy that the worker and the answer capture, since both can run after
  // this method has returned.
  const QString nome = impressora.trimmed();
  runInBackground<ResultadoImpressaoRaw>(
      QCoreApplication::instance(),
      [nome] {
        return ImpressoraBackend::atual()->imprimirRaw(nome, comandoGaveta(), QStringLiteral("Abertura Gaveta PDV"));
      },
      [nome, done = std::move(done)](ResultadoImpressaoRaw r, std::exception_ptr erro) {
        // Two ways to fail: an exception on the worker, or a result that is not a success. Both
        // answer false, and an empty callback is accepted.
        if (erro) {
          Log::error(QStringLiteral("[ImpressaoService] Falha ao abrir gaveta em \"%1\": %2")
                         .arg(nome, describeException(erro)));
          if (done) done(false);
          return;
        }
        if (r.sucesso()) {
          Log::info(QStringLiteral("[ImpressaoService] Gaveta acionada em \"%1\" (trabalho %2)")
                        .arg(r.impressora)
                        .arg(r.jobId));
        } else {
          Log::warn(QStringLiteral("[ImpressaoService] Gaveta não acionada em \"%1\": %2").arg(nome, r.mensagem));
        }
        if (done) done(r.sucesso());
      });
}
