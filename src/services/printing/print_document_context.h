#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <optional>

#include "services/printing/print_theme.h"

class Database;
struct EmpresaModel;
struct FilialModel;

// Filters of a listing, in the order they are shown: label and shown value.
using FiltrosImpressao = QList<QPair<QString, QString>>;

// The company block of an A4 heading.
struct PrintCompanyData {
  QString razaoSocial;
  QString nomeFantasia;  // "" when the company has none
  QString cnpj;          // as stored
  std::optional<QString> inscricaoEstadual;
  std::optional<QString> enderecoLinha;

  static PrintCompanyData fromEmpresa(const EmpresaModel& empresa);
  QString nomeExibicao() const;
  // 14 digits as a CNPJ, 11 as a CPF, anything else as stored.
  QString cnpjFormatado() const;
};

struct PrintBranchData {
  QString id;
  QString nome;
  static PrintBranchData fromFilial(const FilialModel& filial);
};

// The heading and footer data of one A4 document or listing, gathered once.
class PrintDocumentContext {
 public:
  PrintDocumentContext(const QString& nomeArquivoFonte, std::optional<PrintBranchData> filial,
                       std::optional<PrintCompanyData> empresa, const QString& titulo,
                       std::optional<FiltrosImpressao> filtros, bool possuiMultiplasFiliais,
                       std::optional<QByteArray> logoBytes = std::nullopt,
                       std::optional<QString> subtitulo = std::nullopt,
                       std::optional<QString> operadorNome = std::nullopt);

  QString titulo;
  std::optional<QString> subtitulo;
  PrintOrientation orientacao = PrintOrientation::automatica;
  QDateTime geradoEm;
  std::optional<FiltrosImpressao> filtros;
  std::optional<QByteArray> logoBytes;
  std::optional<PrintCompanyData> empresa;
  std::optional<PrintBranchData> filial;
  std::optional<QString> operadorNome;
  QString nomeArquivo;
  bool possuiMultiplasFiliais = false;

  QString operadorExibicao() const;
  bool deveExibirFilial() const;
  std::optional<QString> nomeLojaExibicao() const;
  QString identificacaoEmissaoRodape() const;
};

// Gathers a context from the company, its stores and the logo. Never fails: a problem
// leaves that part out (logged). Blocking (database and files): a worker or a test.
class PrintContextResolver {
 public:
  struct Opcoes {
    std::optional<QString> subtitulo;
    std::optional<FiltrosImpressao> filtros;
    std::optional<QString> filialId;
    std::optional<QString> operadorNome;
  };
  static PrintDocumentContext resolverContexto(const QString& nomeArquivoFonte, const QString& titulo,
                                               const Opcoes& opcoes = {});
  // The same on a given database (nullptr: the process-wide one).
  static PrintDocumentContext resolverContexto(const std::shared_ptr<Database>& db, const QString& nomeArquivoFonte,
                                               const QString& titulo, const Opcoes& opcoes);

  static inline const QString kLogoProduto = QStringLiteral("assets/images/sistema/balcora_logo_2.png");
};
