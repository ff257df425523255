#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>

#include "models/computador_model.h"
#include "models/filial_model.h"
#include "repositories/filial_repository.h"
#include "screens/empresa/dialogs/adicionar_loja_dialog.h"

class QStackedWidget;

// A store's data, editable, with its computers and warehouses; computers are added here.
class LojaDetalhesDialog : public AppDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(LojaDetalhesDialog)

 public:
  // true after a save, false when cancelled or closed.
  using Resultado = std::function<void(bool)>;
  static LojaDetalhesDialog* show(QWidget* context, const FilialModel& filial, Resultado done,
                                  LojaDialogDependencias deps = {});

  // Named fields: nome, cnpj, ie, telefone, email, logradouro, numero, bairro.
  AppTextField* campo(const QString& nome) const;
  CidadeEstadoRow* cidadeEstado() const;
  QString uf() const;
  QString cidade() const;
  bool carregando() const;
  bool salvando() const;
  const QList<ComputadorModel>& computadores() const;
  const QList<ArmazemDaFilial>& armazens() const;
  // The store the save would write now.
  FilialModel montarFilial() const;
  void carregarDados();
  void salvarAlteracoes();
  void adicionarComputador();

 private:
  struct Estado;
  LojaDetalhesDialog(QWidget* context, std::shared_ptr<Estado> estado);
  void montarListas();
  void fechar(bool resultado);
  std::shared_ptr<Estado> s_;
};
