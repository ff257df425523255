#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include "core/database/empresa_da_loja.h"
#include "models/filial_model.h"
#include "models/usuario_model.h"
#include "providers/app_state_holder.h"
#include "providers/main_layout_holder_roles.h"
#include "providers/shell_holder_roles.h"
#include "repositories/filial_repository.h"

// The store the session works in: the stores the user may use, the current one, and the
// store remembered per company on this computer.
class FilialProvider : public AppStateHolder, public FonteDeLoja, public LojasDisponiveis {
  Q_OBJECT

 public:
  using UsuarioAtualFn = std::function<std::optional<UsuarioModel>()>;
  explicit FilialProvider(FilialRepository repo = FilialRepository(), UsuarioAtualFn usuarioAtual = {},
                          QObject* parent = nullptr);

  void carregar(const std::optional<QString>& empresaId = std::nullopt,
                const std::optional<QString>& filialDoTerminalId = std::nullopt,
                const std::optional<UsuarioModel>& usuario = std::nullopt);
  TrocaLojaResultado trocar(const QString& lojaId, bool caixaAberto, bool vendaEmAndamento);

  const QList<FilialModel>& lojasCarregadas() const { return lojas_; }
  const std::optional<FilialModel>& lojaAtualModelo() const { return lojaAtual_; }
  const std::optional<QString>& empresaId() const { return empresaId_; }

  // The stores a user may use, in list order.
  static QList<FilialModel> filtrarPorPermissao(const QList<FilialModel>& lojas, const std::optional<UsuarioModel>& u);

  // FonteDeLoja
  std::optional<QString> filialAtualId() const override;
  void carregarLojas(const Carga& carga, std::function<void()> done) override;
  // LojasDisponiveis
  QList<LojaDoUsuario> lojas() const override;
  std::optional<LojaDoUsuario> lojaAtual() const override;
  bool isMultiLoja() const override { return lojas_.size() > 1; }
  void trocarLoja(const LojaDoUsuario& loja, bool caixaAberto, bool vendaEmAndamento,
                  std::function<void(TrocaLojaResultado)> done) override;
  void limpar() override;

 private:
  std::optional<QString> lerUltimaLoja() const;
  void gravarUltimaLoja(const FilialModel& loja) const;

  FilialRepository repo_;
  UsuarioAtualFn usuarioAtual_;
  QList<FilialModel> lojas_;
  std::optional<FilialModel> lojaAtual_;
  std::optional<QString> empresaId_;
  // a road that renames the shop's company under this session: the stores' copies follow
  EmpresaDaLoja::Seguidor seguidor_;
};
