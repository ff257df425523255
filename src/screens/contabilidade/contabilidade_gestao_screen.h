#pragma once

#include <QPointer>
#include <QVariantList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class ContabilidadeService;
class QHBoxLayout;
class QVBoxLayout;
class UsuarioProvider;

struct ContabilidadeGestaoDeps {
  std::shared_ptr<ContabilidadeService> servico;  // none: the terminal's own
  QPointer<UsuarioProvider> usuarios;             // none: the main layout's
  std::function<QString()> nomeEmpresa;           // none: the settings' establishment name
  std::function<QString()> documentoEmpresa;      // none: the settings' "empresa_cnpj_cpf"
};

// "Contabilidade & Escritório Contábil": the accounting offices with access to the company's
// data on the central server, the invitations waiting, a new invitation and a revocation.
class ContabilidadeGestaoScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ContabilidadeGestaoScreen)

 public:
  explicit ContabilidadeGestaoScreen(ContabilidadeGestaoDeps deps = {}, QWidget* parent = nullptr);

  void carregarEstado();
  bool carregando() const { return carregando_; }
  const QVariantList& ativos() const { return ativos_; }
  const QVariantList& pendentes() const { return pendentes_; }
  const std::optional<QString>& erro() const { return erro_; }
  void abrirModalConvidarContador();
  void revogarAcesso(const QVariantMap& escritorio);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void redesenhar();
  QString usuarioNome(const QString& padrao) const;

  ContabilidadeGestaoDeps deps_;
  bool carregouUmaVez_ = false;
  bool carregando_ = true;
  int geracao_ = 0;
  QVariantList ativos_;
  QVariantList pendentes_;
  std::optional<QString> erro_;
  QHBoxLayout* cartoes_ = nullptr;
  QVBoxLayout* corpo_ = nullptr;
};
