#include "models/local_conta_model.h"

#include "models/leitura_linha.h"

using namespace LeituraLinha;

namespace {
constexpr const char* lcmRegistro = "local de conta";
}

LocalContaModel LocalContaModel::fromMap(const QVariantMap& row) {
  LocalContaModel l;
  l.id = texto(row.value(QStringLiteral("id"))).value_or(QString());
  l.codigo = texto(row.value(QStringLiteral("codigo")));
  l.nome = texto(row.value(QStringLiteral("nome"))).value_or(QString());
  l.tipo = texto(row.value(QStringLiteral("tipo"))).value_or(QStringLiteral("CAIXA_FISICO"));
  l.bancoNome = texto(row.value(QStringLiteral("banco_nome")));
  l.saldoInicialCentavos =
      inteiro(row.value(QStringLiteral("saldo_inicial_centavos")), "saldo_inicial_centavos", lcmRegistro).value_or(0);
  l.saldoAtualCentavos =
      inteiro(row.value(QStringLiteral("saldo_atual_centavos")), "saldo_atual_centavos", lcmRegistro).value_or(0);
  l.corHex = texto(row.value(QStringLiteral("cor_hex"))).value_or(QStringLiteral("#16A34A"));
  l.icone = texto(row.value(QStringLiteral("icone"))).value_or(QStringLiteral("account_balance"));
  l.ativo = booleano(row.value(QStringLiteral("ativo")), true);
  return l;
}
