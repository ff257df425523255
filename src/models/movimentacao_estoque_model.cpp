#include "models/movimentacao_estoque_model.h"

#include "core/utils/date_formatter.h"
#include "models/leitura_linha.h"

QString MovimentacaoEstoqueModel::nomeTipo(TipoMovimentacaoEstoque tipo) {
  switch (tipo) {
    case TipoMovimentacaoEstoque::ENTRADA:
      return QStringLiteral("ENTRADA");
    case TipoMovimentacaoEstoque::VENDA:
      return QStringLiteral("VENDA");
    case TipoMovimentacaoEstoque::CANCELAMENTO_VENDA:
      return QStringLiteral("CANCELAMENTO_VENDA");
    case TipoMovimentacaoEstoque::AVARIA:
      return QStringLiteral("AVARIA");
  }
  return QStringLiteral("VENDA");
}

QVariantMap MovimentacaoEstoqueModel::toMap() const {
  using LeituraLinha::ouNulo;
  return {{QStringLiteral("id"), id},
          {QStringLiteral("produto_id"), produtoId},
          {QStringLiteral("tipo"), tipoRecebido ? *tipoRecebido : nomeTipo(tipo)},
          {QStringLiteral("quantidade"), quantidade},
          {QStringLiteral("motivo"), motivo.trimmed()},
          {QStringLiteral("venda_id"), ouNulo(vendaId)},
          {QStringLiteral("filial_id"), ouNulo(filialId)},
          {QStringLiteral("armazem_id"), ouNulo(armazemId)},
          {QStringLiteral("origem_tipo"), ouNulo(origemTipo)},
          {QStringLiteral("origem_id"), ouNulo(origemId)},
          {QStringLiteral("data_hora"), DateFormatter::toIsoString(dataHora)}};
}
