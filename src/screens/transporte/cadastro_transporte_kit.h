#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "repositories/transporte_cadastro.h"
#include "widgets/list/app_data_table.h"
#include "widgets/page/app_page_header.h"

class AppFormFooter;
class Database;
class QWidget;

// What the transport register screens (carriers, drivers, vehicles, insurers, routes) build
// alike: their repositories' dependencies, form rows, table columns, the deletion's
// confirmation. Their list/form stack, summary box and search bar are the widget kit's.
namespace CadastroTransporte {

std::shared_ptr<Database> banco(const std::shared_ptr<Database>& database);  // none: the process-wide one
// The synchronisation's outbox and the operation policy stand in for those not given.
TransporteDependencias repositorio(const std::shared_ptr<Database>& database, OutboxPort* outbox,
                                   PoliticaExclusaoTransporte* politica);
template <class Dependencias>
TransporteDependencias repositorio(const Dependencias& d) {
  return repositorio(d.database, d.outbox, d.politica);
}
// The main company's id when none is given; a failed read is logged under `tela`.
void resolverEmpresa(std::optional<QString>& empresaId, const std::shared_ptr<Database>& database, const QString& tela);

// Fields side by side, each with its stretch.
QWidget* linha(const QList<QPair<QWidget*, int>>& itens);
std::optional<QString> ouNada(const QString& texto);  // trimmed; none when blank

AppDataColumn coluna(const QString& rotulo, int flex, std::optional<double> largura, Qt::Alignment alinhamento,
                     const QString& chave);
// The row's edit (blue) and delete (red) icons; each receives the row index.
AppDataColumn colunaEditarExcluir(const QString& dicaEditar, const QString& dicaExcluir,
                                  std::function<void(int)> editar, std::function<void(int)> excluir);

// Asks before deleting; a failure is shown in a popup titled `tituloErro` over `tela`, and
// `depois` runs only after a deletion. Nothing runs once `tela` is gone.
void confirmarExclusao(QWidget* tela, const QString& titulo, const QString& mensagem, const QString& tituloErro,
                       std::function<void()> excluir, std::function<void()> depois);

// A register's form: the header with its way back, the sections, the footer (save; delete
// only when `rotuloExcluir` is given), laid out in `pagina`. Returns the footer, whose
// buttons the form turns on and off while it saves.
struct Formulario {
  QString titulo;
  QString trilha;
  QString rotuloSalvar;
  QString rotuloExcluir;
  std::function<void()> voltar;
  std::function<void()> salvar;
  std::function<void()> excluir;
};
AppFormFooter* montarFormulario(QWidget* pagina, const QList<QWidget*>& secoes, const Formulario& f);

}  // namespace CadastroTransporte
