#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// One step of a help article.
struct AjudaEtapaModel {
  int numero = 0;
  QString titulo;
  QString texto;
  std::optional<QString> dica;
  // The on-screen button, field or key the step is about.
  std::optional<QString> controle;
  bool operator==(const AjudaEtapaModel&) const = default;
};

// A common problem of an article: the symptom, its cause, the way out.
struct AjudaProblemaModel {
  QString problema;
  QString causa;
  QString solucao;
  bool operator==(const AjudaProblemaModel&) const = default;
};

struct AjudaCategoriaModel {
  QString id;
  QString nome;
  QString descricao;
  QString icone = QStringLiteral("help_outline");
  int ordem = 0;
  bool ativo = true;

  // Strict: a value of another type than the column's, or a missing id or name, throws.
  static AjudaCategoriaModel fromMap(const QVariantMap& row);
  // The Material glyph name for `icone` (exact names only; others: the help glyph).
  static QString iconData(const QString& icone);
};

// One help article. The list columns are stored as joined texts (no escaping: no text
// of a list may hold its separators).
struct AjudaArtigoModel {
  QString id;
  QString categoriaId;
  QString titulo;
  QString descricao;
  QString ondeEncontrar;
  QStringList antesDeComecar;
  QList<AjudaEtapaModel> passoAPasso;
  QString resultadoEsperado;
  QStringList dicas;
  QList<AjudaProblemaModel> problemasComuns;
  QStringList artigosRelacionadosIds;
  QStringList palavrasChave;
  QString moduloKey = QStringLiteral("geral");
  std::optional<QString> rotaRelacionada;
  int versao = 1;
  bool ativo = true;
  int visualizacoes = 0;
  int feedbackPositivo = 0;
  int feedbackNegativo = 0;
  QDateTime atualizadoEm = QDateTime::currentDateTime();

  static AjudaArtigoModel fromMap(const QVariantMap& row);
  QVariantMap toMap() const;

  // The list encodings, one way and back.
  static QString juntarTextos(const QStringList& textos);
  static QStringList separarTextos(const QString& texto);
  static QString juntarEtapas(const QList<AjudaEtapaModel>& etapas);
  static QList<AjudaEtapaModel> separarEtapas(const QString& texto);
  static QString juntarProblemas(const QList<AjudaProblemaModel>& problemas);
  static QList<AjudaProblemaModel> separarProblemas(const QString& texto);
  static QStringList separarIds(const QString& texto);
  static QStringList separarPalavras(const QString& texto);
};
