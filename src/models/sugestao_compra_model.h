#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// Statuses of a purchase suggestion (`sugestao_compra.status`).
namespace StatusSugestaoCompra {
inline const QString kGerada = QStringLiteral("GERADA");
inline const QString kProcessada = QStringLiteral("PROCESSADA");
}  // namespace StatusSugestaoCompra

// Urgency classes of a suggestion line and their rank, the order of every line listing.
namespace CriticidadeSugestao {
inline const QString kRuptura = QStringLiteral("RUPTURA");
inline const QString kAlerta = QStringLiteral("ALERTA");
inline const QString kNormal = QStringLiteral("NORMAL");
inline const QString kExcesso = QStringLiteral("EXCESSO");
inline const QString kTodos = QStringLiteral("TODOS");  // the screen's filter for every class
// RUPTURA 1, ALERTA 2, NORMAL 3, EXCESSO 4, anything else 5.
int prioridade(const QString& criticidade);
}  // namespace CriticidadeSugestao

// One product's line of a suggestion (`sugestao_compra_itens`).
struct SugestaoCompraItemModel {
  QString id;  // a new one when empty
  QString sugestaoId;
  QString produtoId;
  std::optional<QString> fornecedorId;
  std::optional<QString> fornecedorNome;
  double estoqueAtual = 0;
  double estoqueMinimo = 0;
  double estoqueTransito = 0;
  double vendaMediaDiaria = 0;       // units per day
  double previsaoDiasCobertura = 0;  // 999: stock without demand
  int diasCoberturaAlvo = 30;
  int leadTimeDias = 3;
  double estoqueSeguranca = 0;
  double pontoPedido = 0;
  double necessidadeBruta = 0;
  double quantidadeSugerida = 0;
  double quantidadeAprovada = 0;
  qint64 custoUnitarioCentavos = 0;
  qint64 custoTotalCentavos = 0;
  QString criticidade = CriticidadeSugestao::kNormal;
  std::optional<QString> motivoSugestao;
  bool aprovadoParaPedido = true;
  // read with the product, never written
  std::optional<QString> produtoDescricao;
  std::optional<QString> produtoCodigo;
  std::optional<QString> produtoUnidade;
  std::optional<QString> categoriaNome;

  SugestaoCompraItemModel();

  bool isRuptura() const { return criticidade == CriticidadeSugestao::kRuptura; }
  bool isAlerta() const { return criticidade == CriticidadeSugestao::kAlerta; }
  bool isExcesso() const { return criticidade == CriticidadeSugestao::kExcesso; }

  // Sets the approved quantity and its cost.
  void atualizarQuantidadeAprovada(double quantidade);
  // quantity x unit cost, halves away from zero.
  static qint64 custoDe(double quantidade, qint64 custoUnitarioCentavos);

  // A value of the wrong kind fails the read with the line named; a NULL flag reads approved.
  static SugestaoCompraItemModel fromMap(const QVariantMap& row);
  QVariantMap toMap() const;  // the 22 stored columns
};

// A purchase suggestion (`sugestao_compra`) with its lines, which are never part of the row.
struct SugestaoCompraModel {
  QString id;
  QDateTime dataGeracao;
  QString parametrosJson = QStringLiteral("{}");
  qint64 totalSugeridoCentavos = 0;
  int totalItensSugeridos = 0;
  QString status = StatusSugestaoCompra::kGerada;
  std::optional<QString> usuarioId;
  QDateTime criadoEm;
  QList<SugestaoCompraItemModel> itens;

  SugestaoCompraModel();

  int totalRuptura() const;
  int totalAlerta() const;
  int totalExcesso() const;
  // Approved lines with a quantity above 0.
  int totalAprovados() const;
  // Cost of the approved lines, whatever their quantity.
  qint64 totalAprovadoCentavos() const;
  double totalAprovadoReais() const { return static_cast<double>(totalAprovadoCentavos()) / 100.0; }
  bool isProcessada() const { return status == StatusSugestaoCompra::kProcessada; }
  SugestaoCompraModel comStatus(const QString& novoStatus) const;

  static SugestaoCompraModel fromMap(const QVariantMap& row, const QList<SugestaoCompraItemModel>& itens = {});
  QVariantMap toMap() const;  // the 8 columns
};
