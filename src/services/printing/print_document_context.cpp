/*
 * Gathers what the heading and footer of a printed document need and settles how it is shown. The
 * resolver reads the company, its logo and the active stores through the repositories, turns the
 * records into small print structs and hands them to the context constructor. Company and store
 * are loaded in separate try blocks, so a database error in one still lets the other be tried. The
 * display methods derive their text from the stored fields at each call, with deveExibirFilial as
 * the one gate for showing the store name.
 */
#include "services/printing/print_document_context.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/storage/app_storage_service.h"
#include "core/utils/log.h"
#include "core/utils/mask_utils.h"
#include "models/empresa_model.h"
#include "models/filial_model.h"
#include "repositories/empresa_repository.h"
#include "repositories/filial_repository.h"
#include "services/printing/impressao_service.h"

namespace {

bool presente(const std::optional<QString>& v) { return v && !v->isEmpty(); }

// Each character outside a-z and 0-9 becomes one underscore, accented letters included, so "Vendas
// do Mês" gives "vendas_do_m_s".
QString nomeArquivoDoTitulo(const QString& titulo) {
  QString r = titulo.toLower();
  for (QChar& c : r) {
    const char16_t u = c.unicode();
    if (!((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9'))) c = QLatin1Char('_');
  }
  return r;
}

std::optional<QByteArray> lerArquivo(const QString& caminho) {
  if (!QFileInfo(caminho).isFile()) return std::nullopt;
  QFile f(caminho);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  // An existing but empty file gives a set optional holding no bytes, so callers have to test
  // isEmpty() as well.
  return f.readAll();
}

}  // namespace

PrintCompanyData PrintCompanyData::fromEmpresa(const EmpresaModel& e) {
  PrintCompanyData d;
  d.razaoSocial = e.razaoSocial;
  d.nomeFantasia = e.nomeFantasia.value_or(QString());
  d.cnpj = e.cnpj;
  d.inscricaoEstadual = e.inscricaoEstadual;
  QStringList partes;
  // A number is used only with a street, and a state only with a city. Full data gives "Rua A, 10
  // - Centro - Recife - PE - CEP: ..."; with no part present, enderecoLinha stays unset.
  if (presente(e.logradouro))
    partes << *e.logradouro + (presente(e.numero) ? QStringLiteral(", ") + *e.numero : QString());
  if (presente(e.bairro)) partes << *e.bairro;
  if (presente(e.cidade)) partes << *e.cidade + (e.uf.isEmpty() ? QString() : QStringLiteral(" - ") + e.uf);
  if (presente(e.cep)) partes << QStringLiteral("CEP: ") + MaskUtils::formatarCep(*e.cep);
  if (!partes.isEmpty()) d.enderecoLinha = partes.join(QStringLiteral(" - "));
  return d;
}

QString PrintCompanyData::nomeExibicao() const { return nomeFantasia.trimmed().isEmpty() ? razaoSocial : nomeFantasia; }

QString PrintCompanyData::cnpjFormatado() const {
  // Counting digits alone makes stored punctuation irrelevant: "12345678000190" and
  // "12.345.678/0001-90" both come out as "12.345.678/0001-90".
  QString d;
  for (const QChar c : cnpj)
    if (c.isDigit()) d += c;
  if (d.size() == 14)
    return d.mid(0, 2) + QLatin1Char('.') + d.mid(2, 3) + QLatin1Char('.') + d.mid(5, 3) + QLatin1Char('/') +
           d.mid(8, 4) + QLatin1Char('-') + d.mid(12, 2);
  if (d.size() == 11)
    return d.mid(0, 3) + QLatin1Char('.') + d.mid(3, 3) + QLatin1Char('.') + d.mid(6, 3) + QLatin1Char('-') +
           d.mid(9, 2);
  return cnpj;
}

PrintBranchData PrintBranchData::fromFilial(const FilialModel& f) { return {f.id, f.nome}; }

// The time is taken once, at construction, so whatever reads geradoEm later sees the same instant.
// A blank source name falls back to one made from the title.
PrintDocumentContext::PrintDocumentContext(const QString& nomeArquivoFonte, std::optional<PrintBranchData> filial_,
                                           std::optional<PrintCompanyData> empresa_, const QString& titulo_,
                                           std::optional<FiltrosImpressao> filtros_, bool multiplas,
                                           std::optional<QByteArray> logo, std::optional<QString> subtitulo_,
                                           std::optional<QString> operador)
    : titulo(titulo_),
      subtitulo(std::move(subtitulo_)),
      geradoEm(QDateTime::currentDateTime()),
      filtros(std::move(filtros_)),
      logoBytes(std::move(logo)),
      empresa(std::move(empresa_)),
      filial(std::move(filial_)),
      operadorNome(std::move(operador)),
      nomeArquivo(nomeArquivoFonte.trimmed().isEmpty() ? nomeArquivoDoTitulo(titulo_) : nomeArquivoFonte.trimmed()),
      possuiMultiplasFiliais(multiplas) {}

QString PrintDocumentContext::operadorExibicao() const {
  return operadorNome && !operadorNome->trimmed().isEmpty() ? operadorNome->trimmed() : QStringLiteral("Administrador");
}

// The store name appears only if there are several active stores and it adds something to the
// heading: "Loja Sul" is hidden under a company shown as "LOJA SUL", since case and outer spaces
// are ignored. With no company loaded, any non-blank name passes.
bool PrintDocumentContext::deveExibirFilial() const {
  if (!possuiMultiplasFiliais || !filial) return false;
  const QString nome = filial->nome.trimmed();
  if (nome.isEmpty()) return false;
  return !empresa || nome.compare(empresa->nomeExibicao().trimmed(), Qt::CaseInsensitive) != 0;
}

std::optional<QString> PrintDocumentContext::nomeLojaExibicao() const {
  if (!deveExibirFilial()) return std::nullopt;
  return filial->nome.trimmed();
}

QString PrintDocumentContext::identificacaoEmissaoRodape() const {
  if (deveExibirFilial()) return filial->nome.trimmed() + QStringLiteral(" - ") + operadorExibicao();
  return operadorExibicao();
}

PrintDocumentContext PrintContextResolver::resolverContexto(const QString& nomeArquivoFonte, const QString& titulo,
                                                            const Opcoes& opcoes) {
  return resolverContexto(nullptr, nomeArquivoFonte, titulo, opcoes);
}

PrintDocumentContext PrintContextResolver::resolverContexto(const std::shared_ptr<Database>& db,
                                                            const QString& nomeArquivoFonte, const QString& titulo,
                                                            const Opcoes& opcoes) {
  std::optional<PrintCompanyData> empresa;
  std::optional<QByteArray> logo;
  try {
    const std::optional<EmpresaModel> e = EmpresaRepository(db).getEmpresaPrincipal();
    if (e) {
      empresa = PrintCompanyData::fromEmpresa(*e);
      if (e->logoPath && !e->logoPath->trimmed().isEmpty()) {
        QString caminho = e->logoPath->trimmed();
        // A path that is no file as it stands is tried under the storage base directory. If that
        // lookup throws, the path stays unchanged, the read finds nothing and the product logo is
        // used below.
        if (!QFileInfo(caminho).isFile()) {
          try {
            caminho = AppStorageService::instance().getBaseDirPath() + QDir::separator() + caminho;
          } catch (...) {
          }
        }
        logo = lerArquivo(caminho);
      }
    }
  } catch (const std::exception& ex) {
    Log::warn(QStringLiteral("[PrintContextResolver] Aviso ao carregar empresa: ") + QString::fromUtf8(ex.what()));
    // Only the logo is dropped. The company is assigned before its logo is looked at, so an error
    // from there on keeps the company in the heading.
    logo.reset();
  }
  if (!logo || logo->isEmpty()) logo = ImpressaoService::_carregarBytesAssetSync(kLogoProduto);

  std::optional<PrintBranchData> filial;
  bool multiplas = false;
  try {
    const QList<FilialModel> ativas = FilialRepository(db).listarAtivas();
    multiplas = ativas.size() > 1;
    try {
      // An id that matches no store is not an error: filial stays empty and the choice below takes
      // over.
      if (opcoes.filialId && !opcoes.filialId->trimmed().isEmpty()) {
        if (auto f = FilialRepository(db).getById(opcoes.filialId->trimmed())) filial = PrintBranchData::fromFilial(*f);
      }
      if (!filial && !ativas.isEmpty()) {
        // The first active store marked isMatriz wins; without one, the first in the list stands.
        const FilialModel* escolhida = &ativas.first();
        for (const FilialModel& f : ativas)
          if (f.isMatriz) {
            escolhida = &f;
            break;
          }
        filial = PrintBranchData::fromFilial(*escolhida);
      }
    } catch (const std::exception& ex) {
      Log::warn(QStringLiteral("[PrintContextResolver] Aviso ao carregar filial: ") + QString::fromUtf8(ex.what()));
      // The store list was read, so multiplas keeps its value; the outer handler clears it because
      // there the list itself failed.
      filial.reset();
    }
  } catch (const std::exception& ex) {
    Log::warn(QStringLiteral("[PrintContextResolver] Aviso ao carregar filial: ") + QString::fromUtf8(ex.what()));
    filial.reset();
    multiplas = false;
  }
  return PrintDocumentContext(nomeArquivoFonte, filial, empresa, titulo, opcoes.filtros, multiplas, logo,
                              opcoes.subtitulo, opcoes.operadorNome);
}
