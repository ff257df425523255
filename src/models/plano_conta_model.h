#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// One chart-of-accounts entry. Its position is a dotted code ("1.1.1.1"); the level, the
// kind (synthetic groups, analytic entries take postings) and the balance nature follow
// from the code unless given.
struct PlanoContaModel {
  QString id;
  std::optional<QString> codigo;
  QString nome;
  std::optional<QString> descricao;
  QString tipo = QStringLiteral("DESPESA");
  QString corHex = QStringLiteral("#16A34A");
  QString icone = QStringLiteral("category");
  bool ativo = true;
  int version = 1;
  QDateTime criadoEm;
  std::optional<QDateTime> atualizadoEm;
  std::optional<QDateTime> deletadoEm;
  std::optional<QString> deletadoPor;
  QString classificacao = QStringLiteral("1");
  int nivel = 1;
  QString tipoConta = QStringLiteral("SINTETICA");
  QString naturezaSaldo = QStringLiteral("DEVEDOR");
  bool permiteLancamento = true;
  bool permiteSubcontas = true;
  bool padraoSistema = false;

  bool isReceita() const { return tipo.toUpper() == QLatin1String("RECEITA"); }
  bool isDespesa() const { return tipo.toUpper() == QLatin1String("DESPESA"); }
  bool isAnalitica() const { return tipoConta != QLatin1String("SINTETICA"); }

  // Fills classification, level, kind and nature from the code where they were not given.
  void derivar(const std::optional<QString>& classificacaoDada, std::optional<int> nivelDado,
               const QString& tipoContaDado, const QString& naturezaDada);
  static int calcularNivel(const QString& chave);
  static QString inferirTipoConta(const QString& chave);
  static QString inferirNaturezaSaldo(const QString& chave, const QString& tipo);

  // The entries a revenue (or expense) posting may go to, in the order they are offered: active,
  // taking postings, of that kind; the revenue (4) or expense (5) group first. The first is the
  // default of every form that posts, whatever the engine's order of the rest.
  static QList<PlanoContaModel> paraLancamento(const QList<PlanoContaModel>& planos, bool receita);

  static PlanoContaModel fromMap(const QVariantMap& row);
  QVariantMap toMap() const;
};
