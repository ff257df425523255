#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

#include "models/fornecedor_model.h"
#include "screens/cadastro_parte/bloco_parte.h"
#include "screens/compras/compras_dependencias.h"

// Creates and edits one supplier: the party block with the trade names, the contact person
// and a new supplier placed in São Paulo.
class FornecedorFormPage : public CadastroParteForm {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(FornecedorFormPage)

 public:
  struct Estado : DadosParte {
    QString razao, fantasia, ie, contato;
  };

  FornecedorFormPage(std::optional<FornecedorModel> fornecedor, ComprasDependencias deps, QWidget* parent = nullptr);
  ~FornecedorFormPage() override;

  const Estado& estado();

  void salvar();
  void excluir();
  // Canonical document characters (a lettered CNPJ keeps its letters).
  void buscarCnpj(const QString& cnpj);
  FornecedorModel montarFornecedor();

 protected:
  DadosParte& dados() override { return e_; }
  void construir() override;
  void coletar() override;
  void voltar() override;

 private:
  // the holder's refusal or failure, in its words
  void mostrarFalha(const QString& titulo);
  void inativar();

  std::optional<FornecedorModel> fornecedor_;
  ComprasDependencias deps_;
  Estado e_;
  Estado carregado_;  // as the form showed the stored supplier
};
