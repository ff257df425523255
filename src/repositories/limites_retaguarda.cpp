#include "repositories/limites_retaguarda.h"

#include <QHash>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "core/database/escopo_de_operacao.h"
#include "core/database/larguras_texto_servidor.h"
#include "core/database/proxy/server_database_proxy.h"
#include "core/identidade/chave_acesso.h"
#include "core/security/protecao_segredos.h"
#include "core/utils/trava.h"
#include "repositories/registro_vivo.h"

namespace {

// What a server declares of a table's bounded text columns: the catalogue is slow to ask and a
// column's type does not change while the program runs.
QHash<QString, int> lrLarguras(ServerDatabaseProxy& servidor, const QString& tabela) {
  static Trava mutex{"limites_retaguarda:mutex"};
  static QHash<QString, QHash<QString, int>> vistas;
  const QString chave = servidor.path() + QLatin1Char('|') + tabela;
  {
    std::lock_guard lock(mutex);
    const auto it = vistas.constFind(chave);
    if (it != vistas.constEnd()) return *it;
  }
  DatabaseConnection& c = servidor.connection();
  const QString esquema =
      c.type() == DatabaseType::postgresql ? QStringLiteral("current_schema()") : QStringLiteral("DATABASE()");
  QHash<QString, int> larguras;
  // a question to the server's own catalogue, which the write guard's judge cannot read: the
  // program's own work
  const EscopoDeOperacao catalogo = EscopoDeOperacao::sistema(QStringLiteral("larguras do catálogo"));
  for (const DbRow& r : c.rawQuery(QStringLiteral("SELECT column_name AS coluna, character_maximum_length AS largura "
                                                  "FROM information_schema.columns WHERE table_schema = %1 AND "
                                                  "table_name = ?")
                                       .arg(esquema),
                                   {tabela})) {
    const QVariant largura = r.value(QStringLiteral("largura"));
    // unbounded texts report none, or a length no field of a form reaches
    if (!largura.isNull() && largura.toLongLong() > 0 && largura.toLongLong() < 65536)
      larguras.insert(r.value(QStringLiteral("coluna")).toString().toLower(), static_cast<int>(largura.toLongLong()));
  }
  std::lock_guard lock(mutex);
  vistas.insert(chave, larguras);
  return larguras;
}

// How a refusal names a column: as its form labels it; a column no label lists (of a table no
// back-office writer writes) by its name in words, never as the bare column.
QString lrRotulo(const QString& tabela, const QString& coluna) {
  if (auto r = LimitesRetaguarda::rotuloDeclarado(tabela, coluna)) return *r;
  return QStringLiteral("O campo %1").arg(QString(coluna).replace(QLatin1Char('_'), QLatin1Char(' ')));
}

// The width a text column declares where this executor writes (0: unbounded): on a server its
// catalogue's, elsewhere (the local file, a transaction) the one the program builds on both servers.
int lrLargura(DatabaseExecutor& db, const QString& tabela, const QString& coluna) {
  if (auto* servidor = dynamic_cast<ServerDatabaseProxy*>(&db))
    return lrLarguras(*servidor, tabela).value(coluna.toLower(), 0);
  return LargurasTextoServidor::largura(tabela, coluna.toLower());
}

using Tipo = LimitesRetaguarda::TipoColuna;

// The kind of value a column holds, by the names the tables use.
Tipo lrTipo(const QString& coluna) {
  if (coluna.endsWith(QLatin1String("_centavos"))) return Tipo::dinheiro;
  if (coluna == QLatin1String("quantidade") || coluna.startsWith(QLatin1String("quantidade_"))) return Tipo::quantidade;
  if (coluna.contains(QLatin1String("percentual")) || coluna.endsWith(QLatin1String("_pct")) ||
      coluna.startsWith(QLatin1String("aliquota")))
    return Tipo::percentual;
  if (coluna == QLatin1String("chave_nfe") || coluna.startsWith(QLatin1String("chave_acesso"))) return Tipo::chave;
  return Tipo::outro;
}

// A balance or a difference may be below zero; an amount or a quantity may not.
bool lrComSinal(const QString& coluna) {
  return coluna.startsWith(QLatin1String("saldo_")) || coluna.contains(QLatin1String("diferenca")) ||
         coluna.contains(QLatin1String("divergencia"));
}

// What a column of a row is judged as: its kind, whether it may be below zero, its label.
struct Coluna {
  Tipo tipo;
  bool comSinal;
  QString rotulo;
};

Coluna lrColuna(const QString& tabela, const QString& coluna) {
  if (const auto d = LimitesRetaguarda::tipoDeclarado(tabela, coluna))
    return {d->tipo, d->comSinal, lrRotulo(tabela, coluna)};
  return {lrTipo(coluna), lrComSinal(coluna), lrRotulo(tabela, coluna)};
}

bool lrEhNumero(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool:
      return true;
    default:
      return false;
  }
}

// A whole number a value holds: none when it holds a fraction, NaN, an infinity, or no number.
std::optional<qint64> lrInteiro(const QVariant& v) {
  if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
    const double d = v.toDouble();
    if (!std::isfinite(d) || d != std::round(d) || std::fabs(d) >= 9.2e18) return std::nullopt;
    return static_cast<qint64>(d);
  }
  if (v.typeId() == QMetaType::ULongLong && v.toULongLong() > static_cast<quint64>(LLONG_MAX)) return std::nullopt;
  bool ok = false;
  const qint64 n = v.toLongLong(&ok);
  if (!ok) return std::nullopt;
  return n;
}

void lrDinheiro(const Coluna& c, const QVariant& v) {
  const std::optional<qint64> centavos = lrInteiro(v);
  if (!centavos) throw AppException(QStringLiteral("%1 é inválido.").arg(c.rotulo));
  const qint64 limite = LimitesRetaguarda::kValorMaximoCentavos;
  if (*centavos < 0 && !c.comSinal) throw AppException(QStringLiteral("%1 não pode ser negativo.").arg(c.rotulo));
  if (*centavos > limite || *centavos < -limite)
    throw AppException(
        QStringLiteral("%1 passa do limite de %2.").arg(c.rotulo, CurrencyFormatter::formatCentavos(limite)));
}

void lrQuantidade(const Coluna& c, const QVariant& v) {
  bool ok = false;
  const double q = v.toDouble(&ok);
  if (!ok || !std::isfinite(q))
    throw AppException(QStringLiteral("%1 é inválida: %2.").arg(c.rotulo, LimitesRetaguarda::quantidadeTexto(q)));
  if (q < 0 && !c.comSinal) throw AppException(QStringLiteral("%1 não pode ser negativa.").arg(c.rotulo));
  if (std::fabs(q) > LimitesRetaguarda::kQuantidadeMaxima)
    throw AppException(QStringLiteral("%1 passa do limite de 99.999 por operação: %2.")
                           .arg(c.rotulo, LimitesRetaguarda::quantidadeTexto(q)));
  const double milesimos = q * 1000.0;
  if (std::fabs(milesimos - std::round(milesimos)) > 1e-6)
    throw AppException(QStringLiteral("%1 aceita no máximo 3 casas decimais: %2.")
                           .arg(c.rotulo, LimitesRetaguarda::quantidadeTexto(q)));
}

void lrPercentual(const Coluna& c, const QVariant& v) {
  bool ok = false;
  const double p = v.toDouble(&ok);
  if (!ok || !std::isfinite(p) || p < 0 || p > 100)
    throw AppException(QStringLiteral("%1 deve estar entre 0 e 100%.").arg(c.rotulo));
}

void lrMedida(const Coluna& c, const QVariant& v) {
  bool ok = false;
  const double m = v.toDouble(&ok);
  if (!ok || !std::isfinite(m)) throw AppException(QStringLiteral("%1 não é um número válido.").arg(c.rotulo));
  if (m < 0 && !c.comSinal) throw AppException(QStringLiteral("%1 não pode ser negativo.").arg(c.rotulo));
  if (std::fabs(m) > LimitesRetaguarda::kQuantidadeMaxima)
    throw AppException(
        QStringLiteral("%1 passa do limite de 99.999: %2.").arg(c.rotulo, LimitesRetaguarda::quantidadeTexto(m)));
}

// A whole number from 0 (or from minus the bound) up to `maximo`. A text that holds no number is
// not judged here: these columns take what the program resolves, and a code may come as text.
void lrInteiroAte(const Coluna& c, const QVariant& v, qint64 maximo, const QString& limite) {
  if (!lrEhNumero(v)) {
    bool ok = false;
    v.toString().trimmed().toDouble(&ok);
    if (!ok) return;
  }
  const std::optional<qint64> n = lrInteiro(v);
  if (!n) throw AppException(QStringLiteral("%1 deve ser um número inteiro.").arg(c.rotulo));
  if (*n < 0 && !c.comSinal) throw AppException(QStringLiteral("%1 não pode ser negativo.").arg(c.rotulo));
  if (*n > maximo || *n < -maximo)
    throw AppException(QStringLiteral("%1 passa do limite de %2.").arg(c.rotulo, limite));
}

void lrMarca(const Coluna& c, const QVariant& v) {
  if (v.typeId() == QMetaType::Bool) return;
  const std::optional<qint64> n = lrEhNumero(v) ? lrInteiro(v) : std::optional<qint64>(v.toString().toLongLong());
  if (!n || (*n != 0 && *n != 1)) throw AppException(QStringLiteral("%1 deve ser sim ou não.").arg(c.rotulo));
}

// A number that is none (NaN) or infinite is refused in every column: the engines store it as 0,
// refuse it with their own text, or keep it, each its own way.
void lrNumeroFinito(const Coluna& c, const QVariant& v) {
  if (v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float) return;
  if (!std::isfinite(v.toDouble())) throw AppException(QStringLiteral("%1 não é um número válido.").arg(c.rotulo));
}

// A NUL character inside a text: one engine keeps the text cut there, the others whole.
void lrSemNulo(const QString& rotulo, const QString& texto) {
  if (texto.contains(QChar(u'\0')))
    throw AppException(QStringLiteral("%1 contém um caractere nulo (invisível), que não pode ser gravado. Apague-o e "
                                      "digite o texto de novo.")
                           .arg(rotulo));
}

// Stored in the key's one form (writers of typed keys bring them to it first), so that a
// comparison of two keys is one of texts.
void lrChave(const Coluna& c, const QVariant& v) {
  const QString chave = v.toString().trimmed();
  if (chave.isEmpty()) return;
  const std::optional<ChaveAcesso> k = ChaveAcesso::ler(chave);
  if (!k || k->texto() != chave)
    throw AppException(QStringLiteral("%1 deve ter os 44 caracteres da chave de acesso da nota (só números, salvo o "
                                      "CNPJ alfanumérico do emitente).")
                           .arg(c.rotulo));
}

}  // namespace

namespace LimitesRetaguarda {

void validarLinha(DatabaseExecutor& db, const QString& tabela, const QVariantMap& linha) {
  QList<CampoTexto> campos;
  for (auto it = linha.cbegin(); it != linha.cend(); ++it) {
    const QVariant& v = it.value();
    if (!v.isValid() || v.isNull()) continue;
    const Coluna c = lrColuna(tabela, it.key().toLower());
    switch (c.tipo) {
      case Tipo::dinheiro:
        lrDinheiro(c, v);
        break;
      case Tipo::quantidade:
        lrQuantidade(c, v);
        break;
      case Tipo::percentual:
        lrPercentual(c, v);
        break;
      case Tipo::chave:
        lrChave(c, v);
        break;
      case Tipo::medida:
        lrMedida(c, v);
        break;
      case Tipo::contagem:
        lrInteiroAte(c, v, 99999, QStringLiteral("99.999"));
        break;
      case Tipo::marca:
        lrMarca(c, v);
        break;
      case Tipo::numero:
        lrInteiroAte(c, v, Q_INT64_C(999999999999999), QStringLiteral("15 dígitos"));
        break;
      case Tipo::calculado:
      case Tipo::outro:
        lrNumeroFinito(c, v);
        break;
    }
    if (v.typeId() == QMetaType::QString) campos.append({it.key(), v.toString(), c.rotulo});
  }
  validarTextos(db, tabela, campos);
}

void validarTextos(DatabaseExecutor& db, const QString& tabela, const QList<CampoTexto>& campos) {
  if (campos.isEmpty()) return;
  for (const CampoTexto& c : campos) {
    const QString coluna = c.coluna.toLower();
    // a reference cut short would point at another row: identifiers are not texts typed here
    if (coluna == QLatin1String("id") || coluna == QLatin1String("sync_id") || coluna.endsWith(QLatin1String("_id")))
      continue;
    lrSemNulo(c.rotulo, c.texto);
    const int largura = lrLargura(db, tabela, coluna);
    if (largura <= 0) continue;
    const qsizetype tem = LargurasTextoServidor::caracteres(c.texto);
    if (tem > largura)
      throw AppException(QStringLiteral("%1 tem %2 caracteres; o máximo aceito pelo banco de dados é %3.")
                             .arg(c.rotulo)
                             .arg(tem)
                             .arg(largura));
  }
}

void validarSegredo(DatabaseExecutor& db, const QString& tabela, const QString& coluna, const QString& claro,
                    const QString& guardado) {
  lrSemNulo(lrRotulo(tabela, coluna.toLower()), claro);
  const int largura = lrLargura(db, tabela, coluna);
  if (largura <= 0 || guardado.size() <= largura) return;
  // the longest secret whose sealed form fits, in single-byte characters
  qsizetype cabe = largura;
  while (cabe > 0 && ProtecaoSegredos::tamanhoGuardado(cabe) > largura) --cabe;
  throw AppException(QStringLiteral("%1 tem %2 caracteres e é longo demais para ser guardado protegido: o banco de "
                                    "dados aceita até %3 (menos com acentos ou símbolos).")
                         .arg(lrRotulo(tabela, coluna.toLower()))
                         .arg(LargurasTextoServidor::caracteres(claro))
                         .arg(cabe));
}

TipoColuna tipoDaColuna(const QString& coluna) { return lrTipo(coluna.toLower()); }
TipoColuna tipoDaColuna(const QString& tabela, const QString& coluna) {
  return lrColuna(tabela, coluna.toLower()).tipo;
}
bool colunaComSinal(const QString& coluna) { return lrComSinal(coluna.toLower()); }
bool colunaComSinal(const QString& tabela, const QString& coluna) {
  return lrColuna(tabela, coluna.toLower()).comSinal;
}
QString rotuloDaColuna(const QString& coluna) { return lrRotulo(QString(), coluna.toLower()); }
QString rotuloDaColuna(const QString& tabela, const QString& coluna) { return lrRotulo(tabela, coluna.toLower()); }

void moverSaldoDaConta(DatabaseExecutor& tx, const QString& contaId, qint64 efeito, const QString& agoraIso) {
  if (contaId.trimmed().isEmpty() || efeito == 0) return;
  if (std::llabs(efeito) > kValorMaximoCentavos)
    throw AppException(
        QStringLiteral("O valor passa do limite de %1.").arg(CurrencyFormatter::formatCentavos(kValorMaximoCentavos)));
  // moved first, so the row is held to the commit and the figure read next is the one stored
  // (two entries at once on a server never both pass on one old balance)
  if (tx.rawUpdate(QStringLiteral("UPDATE locais_conta SET saldo_atual_centavos = saldo_atual_centavos + ?, "
                                  "atualizado_em = ? WHERE id = ?"),
                   {efeito, agoraIso, contaId}) == 0)
    return;
  // held above: an account deleted on another terminal meanwhile is seen here
  RegistroVivo::exigir(tx, RegistroVivo::Tipo::conta, contaId);
  const QVariant v =
      tx.rawQuery(QStringLiteral("SELECT saldo_atual_centavos FROM locais_conta WHERE id = ?"), {contaId})
          .value(0)
          .value(QStringLiteral("saldo_atual_centavos"));
  const double depois = v.isNull() ? 0.0 : v.toDouble();
  if (!std::isfinite(depois) || std::fabs(depois) > static_cast<double>(kValorMaximoCentavos))
    throw AppException(QStringLiteral("O saldo da conta passaria do limite de %1 com este lançamento (hoje %2); "
                                      "nada foi gravado.")
                           .arg(CurrencyFormatter::formatCentavos(kValorMaximoCentavos),
                                CurrencyFormatter::formatCentavos(static_cast<qint64>(std::llround(depois)) - efeito)));
}

}  // namespace LimitesRetaguarda
