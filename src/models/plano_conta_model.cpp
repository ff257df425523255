/*
 * Converts chart-of-accounts entries to and from row maps and works out what a row leaves open.
 * Reading fills the plain fields first and then calls derivar, which takes level, kind and balance
 * nature from the dotted key unless the row gave them. Writing puts the derived values out as they
 * stand, without deriving them again, so code that changes codigo or tipo has to call derivar
 * itself. The list filter picks the entries that a revenue or expense posting may use.
 */
#include "models/plano_conta_model.h"

#include "core/utils/uuid_util.h"
#include "models/leitura_linha.h"

using namespace LeituraLinha;

namespace {
constexpr const char* pcmRegistro = "plano de contas";
}

int PlanoContaModel::calcularNivel(const QString& chave) {
  return chave.contains(QLatin1Char('.')) ? static_cast<int>(chave.split(QLatin1Char('.')).size()) : 1;
}

QString PlanoContaModel::inferirTipoConta(const QString& chave) {
  return chave.split(QLatin1Char('.')).size() >= 4 ? QStringLiteral("ANALITICA") : QStringLiteral("SINTETICA");
}

// Groups 1 and 5 are DEVEDOR whatever the type. Elsewhere the type decides: "4.1" with RECEITA
// gives CREDOR, with DESPESA it gives DEVEDOR.
QString PlanoContaModel::inferirNaturezaSaldo(const QString& chave, const QString& tipo) {
  const QString grupo = chave.split(QLatin1Char('.')).first().trimmed();
  if (grupo == QLatin1String("1") || grupo == QLatin1String("5")) return QStringLiteral("DEVEDOR");
  return tipo.toUpper() == QLatin1String("DESPESA") ? QStringLiteral("DEVEDOR") : QStringLiteral("CREDOR");
}

void PlanoContaModel::derivar(const std::optional<QString>& classificacaoDada, std::optional<int> nivelDado,
                              const QString& tipoContaDado, const QString& naturezaDada) {
  // the key is the code when given (even empty), else the classification, else "1"
  const QString chave = codigo ? *codigo : (classificacaoDada ? *classificacaoDada : QStringLiteral("1"));
  classificacao = classificacaoDada && !classificacaoDada->isEmpty() ? *classificacaoDada
                                                                     : (codigo ? *codigo : QStringLiteral("1"));
  nivel = nivelDado ? *nivelDado : calcularNivel(chave);
  tipoConta = !tipoContaDado.isEmpty() ? tipoContaDado.toUpper() : inferirTipoConta(chave);
  naturezaSaldo = !naturezaDada.isEmpty() ? naturezaDada.toUpper() : inferirNaturezaSaldo(chave, tipo);
}

PlanoContaModel PlanoContaModel::fromMap(const QVariantMap& row) {
  PlanoContaModel p;
  p.id = texto(row.value(QStringLiteral("id"))).value_or(QString());
  p.codigo = texto(valor(row, "codigo", "code"));
  p.nome = texto(valor(row, "nome", "name")).value_or(QString());
  p.descricao = texto(valor(row, "descricao", "description"));
  p.tipo = texto(valor(row, "tipo", "type")).value_or(QStringLiteral("DESPESA"));
  p.corHex = texto(valor(row, "cor_hex", "color_hex")).value_or(QStringLiteral("#16A34A"));
  p.icone = texto(valor(row, "icone", "icon")).value_or(QStringLiteral("category"));
  p.ativo = booleano(valor(row, "ativo", "active"), true);
  p.version = static_cast<int>(inteiro(valor(row, "version"), "version", pcmRegistro).value_or(1));
  // A row without a creation date gets the moment of reading; the update and deletion dates stay
  // empty instead.
  p.criadoEm =
      dataHora(valor(row, "criado_em", "created_at"), "criado_em", pcmRegistro).value_or(QDateTime::currentDateTime());
  p.atualizadoEm = dataHora(valor(row, "atualizado_em", "updated_at"), "atualizado_em", pcmRegistro);
  p.deletadoEm = dataHora(valor(row, "deletado_em", "deleted_at"), "deletado_em", pcmRegistro);
  p.deletadoPor = texto(valor(row, "deletado_por"));
  p.permiteLancamento = booleano(valor(row, "permite_lancamento"), true);
  p.permiteSubcontas = booleano(valor(row, "permite_subcontas"), true);
  p.padraoSistema = booleano(valor(row, "padrao_sistema"), false);
  const auto nivel = inteiro(valor(row, "nivel"), "nivel", pcmRegistro);
  // This call has to come last, since derivar reads the codigo and tipo set above. Missing kind
  // and nature are passed as empty text, which derivar takes as not given.
  p.derivar(texto(valor(row, "classificacao")), nivel ? std::optional<int>(static_cast<int>(*nivel)) : std::nullopt,
            texto(valor(row, "tipo_conta")).value_or(QString()),
            texto(valor(row, "natureza_saldo")).value_or(QString()));
  return p;
}

QList<PlanoContaModel> PlanoContaModel::paraLancamento(const QList<PlanoContaModel>& planos, bool receita) {
  // Two lists keep the incoming order within each part. An entry without a code, or whose code
  // starts with another digit, lands in outros and is still offered.
  QList<PlanoContaModel> grupo, outros;
  for (const PlanoContaModel& p : planos) {
    if (!p.ativo || !p.permiteLancamento || !(receita ? p.isReceita() : p.isDespesa())) continue;
    (p.codigo.value_or(QString()).startsWith(receita ? u'4' : u'5') ? grupo : outros) << p;
  }
  return grupo + outros;
}

QVariantMap PlanoContaModel::toMap() const {
  QVariantMap m;
  // An id made here exists in the returned map alone; the model keeps its empty id, so a second
  // call gives a different one.
  m.insert(QStringLiteral("id"), id.isEmpty() ? UuidUtil::v7() : id);
  m.insert(QStringLiteral("codigo"), ouNulo(codigo));
  m.insert(QStringLiteral("nome"), nome.trimmed());
  // A description of nothing but spaces is written as null.
  m.insert(QStringLiteral("descricao"), descricao && !descricao->trimmed().isEmpty() ? aparado(descricao) : QVariant());
  m.insert(QStringLiteral("tipo"), tipo);
  m.insert(QStringLiteral("cor_hex"), corHex);
  m.insert(QStringLiteral("icone"), icone);
  m.insert(QStringLiteral("ativo"), ativo ? 1 : 0);
  m.insert(QStringLiteral("version"), version);
  m.insert(QStringLiteral("criado_em"),
           ouNulo(std::optional<QDateTime>(criadoEm.isValid() ? criadoEm : QDateTime::currentDateTimeUtc())));
  m.insert(QStringLiteral("atualizado_em"), ouNulo(atualizadoEm));
  m.insert(QStringLiteral("deletado_em"), ouNulo(deletadoEm));
  m.insert(QStringLiteral("deletado_por"), ouNulo(deletadoPor));
  m.insert(QStringLiteral("classificacao"), classificacao);
  m.insert(QStringLiteral("nivel"), nivel);
  m.insert(QStringLiteral("tipo_conta"), tipoConta);
  m.insert(QStringLiteral("natureza_saldo"), naturezaSaldo);
  m.insert(QStringLiteral("permite_lancamento"), permiteLancamento ? 1 : 0);
  m.insert(QStringLiteral("permite_subcontas"), permiteSubcontas ? 1 : 0);
  m.insert(QStringLiteral("padrao_sistema"), padraoSistema ? 1 : 0);
  return m;
}
