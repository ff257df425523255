#include "repositories/nota_entrada_unica.h"

#include <QSet>

#include "core/database/colunas_conhecidas.h"
#include "core/identidade/numero_nota.h"
#include "core/utils/document_formatter.h"
#include "core/utils/document_normalizer.h"
#include "models/movimentacao_estoque_model.h"

namespace NotaEntradaUnica {

namespace {

QString semZeros(const QString& digitos) {
  QString n = digitos;
  while (n.size() > 1 && n.startsWith(QLatin1Char('0'))) n.remove(0, 1);
  return n == QLatin1String("0") ? QString() : n;
}

}  // namespace

std::optional<ChaveAcesso> chaveDigitada(const QString& numero, const QString& chave) {
  if (const std::optional<ChaveAcesso> k = ChaveAcesso::ler(chave)) return k;
  // a key typed in the number's field names the note as well
  return ChaveAcesso::ler(numero);
}

Identidade identidade(const QString& cnpjEmitente, const QString& numero, const QString& serie, const QString& chave) {
  Identidade i;
  if (const std::optional<ChaveAcesso> k = chaveDigitada(numero, chave)) {
    i.chave = k->texto();
    i.emitente = DocumentNormalizer::normalizeCpfCnpj(k->cnpjEmitente());
    i.modelo = semZeros(k->modelo());
    i.serie = semZeros(k->serie());
    if (i.serie.isEmpty()) i.serie = QStringLiteral("0");
    i.numero = semZeros(k->numero());
    return i;
  }
  i.emitente = cnpjEmitente.startsWith(QLatin1String("ID:")) ? cnpjEmitente.trimmed()
                                                             : DocumentNormalizer::normalizeCpfCnpj(cnpjEmitente);
  i.modelo = QStringLiteral("55");
  const NumeroNota lido = NumeroNota::ler(numero);
  i.numero = lido.numero;
  i.serie = lido.serie;
  const QString dada = DocumentNormalizer::normalizeDigits(serie);
  if (!dada.isEmpty()) i.serie = semZeros(dada).isEmpty() ? QStringLiteral("0") : semZeros(dada);
  if (i.emitente.isEmpty() || i.numero.isEmpty()) i.numero.clear();
  return i;
}

Encontro comparar(const Identidade& a, const Identidade& b) {
  if (!a.valida() || !b.valida()) return Encontro::outra;
  if (!a.chave.isEmpty() && a.chave == b.chave) return Encontro::mesma;
  if (a.emitente != b.emitente || a.modelo != b.modelo || a.numero != b.numero) return Encontro::outra;
  if (a.serie.isEmpty() || b.serie.isEmpty()) return Encontro::talvez;
  return a.serie == b.serie ? Encontro::mesma : Encontro::outra;
}

QString chaveDoNumero(const Identidade& i) {
  if (!i.valida()) return {};
  return QStringLiteral("NUM:%1:%2:%3").arg(i.emitente, i.modelo, i.numero);
}

namespace {

// The forms a document is stored in (its digits; older rows masked), so that a read by it stays
// on the column's index.
QVariantList formasGuardadas(const QString& canonico) {
  QVariantList f{canonico};
  const QString mascarado = DocumentFormatter::formatCpfCnpj(canonico);
  if (!mascarado.isEmpty() && mascarado != canonico) f << mascarado;
  return f;
}

QString marcasPara(qsizetype n) {
  QStringList m;
  for (qsizetype i = 0; i < n; ++i) m << QStringLiteral("?");
  return m.join(QStringLiteral(", "));
}

}  // namespace

QStringList fornecedoresDoEmitente(DatabaseExecutor& tx, const QString& cnpjEmitente) {
  if (cnpjEmitente.startsWith(QLatin1String("ID:"))) return {cnpjEmitente.mid(3).trimmed()};
  const QString cnpj = DocumentNormalizer::normalizeCpfCnpj(cnpjEmitente);
  QStringList ids;
  if (cnpj.isEmpty()) return ids;
  const QVariantList formas = formasGuardadas(cnpj);
  for (const DbRow& f :
       tx.rawQuery(QStringLiteral("SELECT id, cnpj_cpf FROM fornecedores WHERE cnpj_cpf IN (%1) ORDER BY id")
                       .arg(marcasPara(formas.size())),
                   formas))
    if (DocumentNormalizer::normalizeCpfCnpj(f.value(QStringLiteral("cnpj_cpf")).toString()) == cnpj)
      ids << f.value(QStringLiteral("id")).toString();
  return ids;
}

QString emitenteDoFornecedor(DatabaseExecutor& tx, const QString& fornecedorId) {
  const QString id = fornecedorId.trimmed();
  if (id.isEmpty()) return {};
  const DbRows r = tx.rawQuery(QStringLiteral("SELECT cnpj_cpf FROM fornecedores WHERE id = ?"), {id});
  const QString cnpj =
      r.isEmpty() ? QString()
                  : DocumentNormalizer::normalizeCpfCnpj(r.first().value(QStringLiteral("cnpj_cpf")).toString());
  return cnpj.isEmpty() ? QStringLiteral("ID:") + id : cnpj;
}

QList<Entrega> entregasDoEmitente(DatabaseExecutor& tx, const Identidade& nota) {
  QList<Entrega> out;
  if (!nota.valida()) return out;
  const QString emitente = nota.emitente;
  const QStringList ids = fornecedoresDoEmitente(tx, emitente);
  const auto texto = [](const DbRow& r, const char* c) {
    const QVariant v = r.value(QString::fromLatin1(c));
    return v.isNull() ? QString() : v.toString().trimmed();
  };
  QSet<QString> vistos;
  const auto receber = [&](const DbRows& linhas) {
    for (const DbRow& r : linhas) {
      Entrega e;
      e.recebimento = true;
      e.id = texto(r, "id");
      if (vistos.contains(QStringLiteral("r:") + e.id)) continue;
      vistos.insert(QStringLiteral("r:") + e.id);
      e.pedidoId = texto(r, "pedido_id");
      e.numeroPedido = texto(r, "numero_pedido");
      e.numeroComoDigitado = texto(r, "numero_nota_fiscal");
      e.identidade = identidade(emitente, e.numeroComoDigitado, {}, texto(r, "chave_acesso_nfe"));
      out << e;
    }
  };
  const auto entrar = [&](const DbRows& linhas) {
    for (const DbRow& r : linhas) {
      Entrega e;
      e.id = texto(r, "id");
      if (vistos.contains(QStringLiteral("e:") + e.id)) continue;
      vistos.insert(QStringLiteral("e:") + e.id);
      e.numeroComoDigitado = texto(r, "numero_nfe");
      e.identidade = identidade(emitente, e.numeroComoDigitado, texto(r, "serie"), texto(r, "chave_nfe"));
      out << e;
    }
  };
  const QString colunasRecebimento = QStringLiteral(
      "SELECT r.id, r.pedido_id, r.numero_nota_fiscal, r.chave_acesso_nfe, r.data_recebimento, p.numero_pedido FROM "
      "pedidos_compra p INNER JOIN pedido_compra_recebimentos r ON r.pedido_id = p.id WHERE ");
  const QString colunasEntrada = QStringLiteral(
      "SELECT id, numero_nfe, serie, chave_nfe FROM pre_entradas WHERE status IN ('ENTRADA_CONCLUIDA', 'PROCESSADA') "
      "AND ");
  // by the issuer's registrations: each read on its own index
  if (!ids.isEmpty()) {
    QVariantList args;
    for (const QString& id : ids) args << id;
    receber(tx.rawQuery(
        colunasRecebimento +
            QStringLiteral("p.fornecedor_id IN (%1) ORDER BY r.data_recebimento, r.id").arg(marcasPara(ids.size())),
        args));
    entrar(tx.rawQuery(colunasEntrada + QStringLiteral("fornecedor_id IN (%1) ORDER BY id").arg(marcasPara(ids.size())),
                       args));
  }
  if (!emitente.startsWith(QLatin1String("ID:"))) {
    // by the issuer the note itself names, whatever registration it was linked to
    const QVariantList formas = formasGuardadas(emitente);
    entrar(tx.rawQuery(
        colunasEntrada + QStringLiteral("fornecedor_cnpj_cpf IN (%1) ORDER BY id").arg(marcasPara(formas.size())),
        formas));
  }
  // the deliveries that took this note's key or this number's: a receipt of a registration with
  // another document (or none) that was typed with the key is known by it
  for (const QString& chave : {nota.chave, chaveDoNumero(nota)}) {
    if (chave.isEmpty()) continue;
    const std::optional<Dono> d = dono(tx, chave);
    if (!d) continue;
    if (d->origemTipo == OrigemMovimentacao::kRecebimentoPedidoCompra)
      receber(tx.rawQuery(colunasRecebimento + QStringLiteral("r.id = ?"), {d->origemId}));
    else
      entrar(tx.rawQuery(colunasEntrada + QStringLiteral("id = ?"), {d->origemId}));
  }
  return out;
}

std::optional<QString> notaMantida(DatabaseExecutor& tx, const QString& preEntradaId) {
  if (ColunasConhecidas::de(tx, QStringLiteral("sync_fusoes")).isEmpty()) return std::nullopt;
  QString atual = preEntradaId.trimmed();
  // a short chain at most: three copies end in one
  for (int salto = 0; salto < 8 && !atual.isEmpty(); ++salto) {
    const DbRows r = tx.rawQuery(QStringLiteral("SELECT fundido_em_id FROM sync_fusoes WHERE tabela = 'pre_entradas' "
                                                "AND registro_id = ?"),
                                 {atual});
    if (r.isEmpty()) break;
    atual = r.first().value(QStringLiteral("fundido_em_id")).toString().trimmed();
    if (!tx.rawQuery(QStringLiteral("SELECT id FROM pre_entradas WHERE id = ?"), {atual}).isEmpty()) return atual;
  }
  return std::nullopt;
}

}  // namespace NotaEntradaUnica
