#pragma once

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

#include "core/utils/log.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_toast.h"
#include "models/categoria_model.h"
#include "screens/relatorios/tabela_relatorio.h"
#include "services/printing/export_service.h"

class QComboBox;
class QLineEdit;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

// The report page kit: what a period report (the ABC curve, the net margin) is built from. The
// page in the report's grey with its header (export, "Recarregar" on F5), the filter
// drop-downs, the body that shows loading, empty or the scrolled content, the reload on a
// worker where only the last one asked for lands, the report table's columns and cells, and
// the export with its failure notice.
namespace PaginaRelatorio {

// The register's categories (the filter's default source).
QList<CategoriaModel> categoriasDoCadastro();
// The defaults of a report's dependencies: the category register, the listing export, today.
template <class Deps>
void completar(Deps& d) {
  if (!d.categorias) d.categorias = &categoriasDoCadastro;
  if (!d.exportar) d.exportar = &ExportService::exportarListagem;
  if (!d.hoje) d.hoje = [] { return QDate::currentDate(); };
}
// `metodo` of `tela` while it lives.
template <class Tela>
std::function<void()> chamar(Tela* tela, void (Tela::*metodo)()) {
  QPointer<Tela> self(tela);
  return [self, metodo] {
    if (self) (self.data()->*metodo)();
  };
}

// The page's root layout under its header, `tela` named `nome`.
QVBoxLayout* iniciar(QWidget* tela, const QString& nome, const QString& titulo, const QString& subtitulo,
                     std::function<void()> exportar, std::function<void()> recarregar);

struct Corpo {
  QStackedWidget* pilha = nullptr;  // 0 loading, 1 empty, 2 content
  QWidget* conteudo = nullptr;
  QVBoxLayout* layout = nullptr;
};
Corpo corpo(const QString& carregando, const QString& vazio, const QString& nomeVazio, const QString& nomeConteudo);
// F5 reloads, the export key exports, the search key focuses `busca`.
void atalhos(QWidget* tela, QLineEdit* busca, std::function<void()> recarregar, std::function<void()> exportar);

// The period presets; `escolher` gets the chosen key.
QComboBox* comboPeriodo(QWidget* tela, std::function<void(const QString&)> escolher);
// A drop-down of (label, key) `opcoes`; `escolher` gets the chosen key.
QComboBox* comboOpcoes(QWidget* tela, int largura, const QList<QPair<QString, QString>>& opcoes,
                       std::function<void(const QString&)> escolher);
// The text filter of the rows.
QLineEdit* campoBusca(const QString& nome, const QString& dica);
// "Todas as Categorias" and then the ones `carregarCategorias` adds.
QComboBox* comboCategorias(QWidget* tela, std::function<void(const std::optional<QString>&)> escolher);
// After the first frame: the categories on a worker into `combo` (and `lidas`), then `carregar`;
// neither waits for the other.
void carregarCategorias(QWidget* tela, std::function<QList<CategoriaModel>()> ler, QComboBox* combo,
                        std::function<void()> carregar, std::function<void(const QList<CategoriaModel>&)> lidas = {});
// The preset's days into `inicio`/`fim` (an unknown key keeps them) and the drop-down on it.
void definirPeriodo(const QString& chave, const QDate& hoje, QDateTime& inicio, QDateTime& fim, QComboBox* combo);

// Shows loading or empty and answers false, or clears the content for a redraw and answers true.
bool prepararConteudo(const Corpo& c, bool carregando, bool vazio);

ColunaRelatorio coluna(const QString& titulo, int largura, Qt::Alignment a);
CelulaRelatorio celula(const QString& texto, QColor cor = QColor(0x33, 0x41, 0x55), int peso = 400);
// The table in its white card at the end of `layout`.
TabelaRelatorio* adicionarTabela(QVBoxLayout* layout, const QString& nome, const QList<ColunaRelatorio>& colunas,
                                 const QList<QList<CelulaRelatorio>>& linhas);
// A quantity: whole without decimals, else two.
QString volume(double q);

// The listing `listagem` makes, handed to `exportar`; a failure becomes a notice.
void exportar(QWidget* tela, const std::function<std::optional<ExportService::Listagem>()>& listagem,
              const std::function<void(QWidget*, const ExportService::Listagem&)>& exportar);

// The report computed on a worker; only the newest of `*geracao` lands in `pronto` (absent on a
// failure, which is logged as `nome` and shown as `erro` + its reason).
template <class Resumo>
void apurar(QWidget* tela, quint64* geracao, std::function<Resumo()> calcular, const QString& nome, const QString& erro,
            std::function<void(std::optional<Resumo>)> pronto) {
  const quint64 esta = ++*geracao;
  QPointer<QWidget> self(tela);
  runInBackground<Resumo>(tela, std::move(calcular),
                          [self, geracao, esta, nome, erro, pronto](Resumo r, std::exception_ptr falha) {
                            // the last reload asked for is the one on display; an older one ending later is dropped
                            if (!self || esta != *geracao) return;
                            if (falha) {
                              const QString texto = describeException(falha);
                              Log::warn(QStringLiteral("[") + nome + QStringLiteral("] Erro: ") + texto);
                              AppToast::error(self, erro + texto);
                              pronto(std::nullopt);
                              return;
                            }
                            pronto(std::move(r));
                          });
}

}  // namespace PaginaRelatorio
