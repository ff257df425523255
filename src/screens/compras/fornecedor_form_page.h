#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

#include "models/fornecedor_model.h"
#include "screens/compras/compras_dependencias.h"

class AppFormFooter;
class AppTextArea;
class AppTextField;
class CidadeEstadoRow;
class QVBoxLayout;

// Creates and edits one supplier. Fills itself from the public CNPJ and postal-code
// look-ups; a look-up that fails leaves what was typed and never blocks the save.
class FornecedorFormPage : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(FornecedorFormPage)

 public:
  struct Estado {
    QString razao, fantasia, doc, ie, email, tel, contato, cep, rua, num, comp, bairro, obs;
    QString estadoSigla = QStringLiteral("SP");
    QString cidadeNome = QStringLiteral("São Paulo");
    std::optional<qint64> municipioId;
    std::optional<qint64> estadoId;
    bool ativo = true;
  };

  FornecedorFormPage(std::optional<FornecedorModel> fornecedor, ComprasDependencias deps, QWidget* parent = nullptr);
  ~FornecedorFormPage() override;

  const Estado& estado();
  bool buscandoCep() const { return buscandoCep_; }
  bool buscandoCnpj() const { return buscandoCnpj_; }
  bool salvando() const { return salvando_; }
  AppTextField* campo(const QString& nome) const { return campos_.value(nome); }
  CidadeEstadoRow* cidadeEstado() const { return cidadeEstado_; }
  AppFormFooter* rodape() const { return rodape_; }

  void salvar();
  void excluir();
  // Canonical document characters (a lettered CNPJ keeps its letters) / the 8 CEP digits.
  void buscarCnpj(const QString& cnpj);
  void buscarCep(const QString& digitos);
  FornecedorModel montarFornecedor();

 private:
  void construir();
  void coletar();
  void voltar();
  void inativar();

  std::optional<FornecedorModel> fornecedor_;
  ComprasDependencias deps_;
  Estado e_;
  bool buscandoCep_ = false;
  bool buscandoCnpj_ = false;
  bool salvando_ = false;
  QVBoxLayout* raiz_ = nullptr;
  QPointer<QWidget> pagina_;
  CidadeEstadoRow* cidadeEstado_ = nullptr;
  AppFormFooter* rodape_ = nullptr;
  AppTextArea* obs_ = nullptr;
  QHash<QString, AppTextField*> campos_;
};
