#pragma once

#include "core/database/database_helper.h"
#include "core/navigation/app_navigator.h"
#include "providers/app_state_holder.h"
#include "providers/app_state_registry.h"
#include "providers/main_layout_holder_roles.h"
#include "providers/pdv_provider.h"
#include "providers/shell_holder_roles.h"
#include "screens/login/login_screen.h"
#include "screens/main_layout/main_layout.h"
#include "services/clientes/cliente_padrao_service.h"
#include "shell_test_support.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QSet>

// Stand-ins for the users, stores, cart, cash and notifications holders (their features
// have not landed): they answer from plain fields and record what the frame asks.
class UsuariosShell2 : public AppStateHolder, public SessaoDeUsuario, public UsuariosDoTerminal {
 public:
  // Built from logado at each call, so a test that changes the field changes the answer at once;
  // no user logged in gives nullopt.
  std::optional<UsuarioAtualResumo> usuarioAtual() const override {
    if (!logado) return std::nullopt;
    return UsuarioAtualResumo{logado->id, logado->nome, logado->empresaId, logado->somentePdv};
  }
  void carregarUsuarios() override {}
  // Clears the user without emitting changed(), unlike trocarParaUsuario, so listeners hear
  // nothing from here.
  void logout() override {
    logado.reset();
    ++logouts;
  }
  std::optional<UsuarioDoTerminal> usuarioDoTerminal() const override { return logado; }
  bool podeAcessar(const QString& resource) const override { return permitidos.contains(resource); }
  QList<UsuarioDoTerminal> usuariosCarregados() const override { return lista; }
  // Action permissions are keyed by user and action joined with a bar: action "x" for user "u-op"
  // is held when acoes contains "u-op|x".
  bool temPermissaoAcao(const QString& id, const QString& acao) const override {
    return acoes.contains(id + QLatin1Char('|') + acao);
  }
  // Counts refused attempts too. A wrong password answers false and leaves the current user as is;
  // on success changed() goes out before done, so listeners have already seen the new user when
  // the caller goes on.
  void trocarParaUsuario(const QString& id, const QString& senha, std::function<void(bool)> done) override {
    ++trocas;
    if (senhas.value(id) != senha) return done(false);
    for (const auto& u : lista)
      if (u.id == id) logado = u;
    emit changed();
    done(true);
  }
  // the supervisor service's answers, from the plain fields
  void liberarPorSupervisor(const QString& login, const QString& senha, const std::optional<QString>& acao,
                            std::function<void(std::optional<UsuarioDoTerminal>, QString)> done) override {
    ++liberacoes;
    for (const auto& u : lista) {
      // The login is trimmed and compared without regard to case; the password is trimmed but must
      // match in case. A user failing either test is passed over, and the first who meets both
      // decides the answer.
      if (u.login.compare(login.trimmed(), Qt::CaseInsensitive) != 0 || senhas.value(u.id) != senha.trimmed()) continue;
      if (!u.ativo) return done(std::nullopt, QStringLiteral("Este usuário está inativo no sistema."));
      // An administrator passes for anything. Others need the very action asked for, so when no
      // action is given only an administrator can release.
      if (!u.isAdmin && !(acao && acoes.contains(u.id + QLatin1Char('|') + *acao)))
        return done(std::nullopt,
                    QStringLiteral("O usuário informado (%1) não possui a permissão necessária.").arg(u.nome));
      return done(u, QString());
    }
    // Reached when no user matches both login and password, so an unknown login and a wrong
    // password get the same message.
    done(std::nullopt, QStringLiteral("Usuário ou senha incorretos."));
  }

  std::optional<UsuarioDoTerminal> logado;
  QSet<QString> permitidos;
  QList<UsuarioDoTerminal> lista;
  QSet<QString> acoes;
  QHash<QString, QString> senhas;
  int logouts = 0;
  int trocas = 0;
  int liberacoes = 0;
};

class LojasShell2 : public AppStateHolder, public LojasDisponiveis {
 public:
  QList<LojaDoUsuario> lojas() const override { return todas; }
  std::optional<LojaDoUsuario> lojaAtual() const override { return atual; }
  bool isMultiLoja() const override { return todas.size() > 1; }
  // Switches at once and reports success inside the call, ignoring both flags. No changed() is
  // emitted.
  void trocarLoja(const LojaDoUsuario& loja, bool, bool, std::function<void(TrocaLojaResultado)> done) override {
    atual = loja;
    ++trocas;
    done({true, {}});
  }
  void limpar() override { todas.clear(); }
  QList<LojaDoUsuario> todas;
  std::optional<LojaDoUsuario> atual;
  int trocas = 0;
};

class CarrinhoShell2 : public AppStateHolder, public CarrinhoPdv {
 public:
  bool carrinhoVazio() const override { return vazio; }
  bool finalizandoVenda() const override { return false; }
  QString caixaAtualId() const override { return {}; }
  // Agrees to suspend without touching vazio; a test that needs an empty cart afterwards sets the
  // field itself.
  void suspenderVendaAtual(const QString&, const QString&, std::function<void(bool)> done) override {
    if (done) done(true);
  }
  bool vazio = true;
};

class CaixaShell2 : public AppStateHolder, public EstadoDoCaixa, public CarregaCaixaAberto {
 public:
  bool isCaixaAberto() const override { return aberto; }
  // announces the read as the real one does; the bound keeps a loop of reads finite in a test
  void carregarCaixaAberto() override {
    ++leituras;
    // A listener that reads again on changed() re-enters this method. If it does so once per
    // signal, calls 1 to 19 emit and the 20th only counts, so leituras stops at 20 instead of the
    // stack running out.
    if (++profundidade < 20) emit changed();
    --profundidade;
  }
  bool aberto = false;
  int leituras = 0;
  int profundidade = 0;
};

class NotificacoesShell2 : public AppStateHolder, public ContadorDeNotificacoes {
 public:
  int naoLidas() const override { return n; }
  void sincronizarContexto(const QString& empresa, const std::optional<QString>&, const std::optional<QString>&,
                           const QString& usuario) override {
    // Keeps one "company|user" entry per call in order, repeats included; the two optional
    // arguments are not recorded.
    contextos.append(empresa + QLatin1Char('|') + usuario);
  }
  int n = 0;
  QStringList contextos;
};

// Builds a user whose job title and right to synchronise or administer both follow from admin. The
// fields not set here keep their defaults.
inline UsuarioDoTerminal usuarioShell2(const QString& id, const QString& nome, const QString& login, bool admin = false,
                                       bool ativo = true) {
  UsuarioDoTerminal u;
  u.id = id;
  u.nome = nome;
  u.login = login;
  u.isAdmin = admin;
  u.ativo = ativo;
  u.podeSincronizarOuAdministrar = admin;
  u.cargo = admin ? QStringLiteral("Administrador") : QStringLiteral("Operador");
  return u;
}

struct Shell2Fixture {
  // `holdersReais`: the holders without a stand-in here are the program's own (products,
  // reports, finance...), reading the database the test set up.
  explicit Shell2Fixture(int largura = 1280, bool pdvExclusivo = false, bool iniciarNoPdv = false,
                         bool holdersReais = false) {
    std::array<AppStateRegistry::Factory, kHolderCount> f{};
    if (holdersReais) f = AppStateRegistry::fabricasPadrao();
    // The factory hands out the object already made as a member and gives it the registry's
    // parent, which then owns it; the fixture never deletes it. The four below work the same way.
    f[static_cast<int>(HolderId::usuario)] = [this](QObject* p) -> QObject* {
      usuarios->setParent(p);
      return usuarios;
    };
    f[static_cast<int>(HolderId::filial)] = [this](QObject* p) -> QObject* {
      lojas->setParent(p);
      return lojas;
    };
    f[static_cast<int>(HolderId::pdv)] = [this](QObject* p) -> QObject* {
      carrinho->setParent(p);
      return carrinho;
    };
    f[static_cast<int>(HolderId::caixa)] = [this](QObject* p) -> QObject* {
      caixa->setParent(p);
      return caixa;
    };
    f[static_cast<int>(HolderId::notificacao)] = [this](QObject* p) -> QObject* {
      notificacoes->setParent(p);
      return notificacoes;
    };
    registry = new AppStateRegistry(f, &window);
    // Asks for the five holders now, so they are in place with their parents before the layout is
    // built.
    for (HolderId id : {HolderId::usuario, HolderId::filial, HolderId::pdv, HolderId::caixa, HolderId::notificacao})
      registry->get(id);
    usuarios->lista = {
        usuarioShell2(QStringLiteral("u-admin"), QStringLiteral("Ana Souza"), QStringLiteral("ana"), true),
        usuarioShell2(QStringLiteral("u-op"), QStringLiteral("Bruno Lima"), QStringLiteral("bruno"))};
    usuarios->senhas = {{QStringLiteral("u-admin"), QStringLiteral("s3nha")},
                        {QStringLiteral("u-op"), QStringLiteral("123")}};
    usuarios->logado = usuarios->lista.first();
    window.setCentralWidget(nav);
    window.resize(largura, 760);
    // The navigator and its observer are reached through static calls and outlive a fixture, so
    // this one installs its own view and clears what an earlier one left.
    AppNavigator::install(nav);
    AppNavigator::observer().reset();
    // The login screen goes in first and the layout then replaces it, as after a login, leaving
    // the layout on top.
    nav->push(new LoginScreen(false, false));
    MainLayout::Dependencies d;
    d.registry = registry;
    // The callback is never called, so whatever waits for its answer does not go on.
    d.verificarNecessidadeBootstrap = [](QObject*, std::function<void(bool)>) {};  // start-up is shell I's
    layout = new MainLayout(iniciarNoPdv, pdvExclusivo, d);
    nav->replaceTop(layout);
    window.show();
    // Lets the first show, layout and queued calls run before the test uses the screen.
    QTest::qWait(30);
  }
  ~Shell2Fixture() {
    // Dialogs are top-level windows and could outlast the test. They are rejected while the window
    // and holders still exist, and the wait lets their closing finish before the members are
    // destroyed.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
    QTest::qWait(20);
  }
  // every resource a full user holds
  void liberarTudo() {
    // The constructor leaves this set empty, so a test that opens guarded screens calls this
    // first. podeAcessar reads the set at each question, so no new login is needed.
    usuarios->permitidos = {"dashboard",     "cadastros",
                            "clientes",      "fornecedores",
                            "servicos",      "produtos",
                            "categorias",    "pdv",
                            "vendas",        "restaurante",
                            "estoque",       "relatorios",
                            "compras",       "caixa",
                            "livro_caixa",   "contas_receber",
                            "contas_pagar",  "estornos_devolucoes",
                            "locais_conta",  "formas_pagamento",
                            "plano_contas",  "fiscal",
                            "configuracoes", "usuarios",
                            "armazens"};
  }
  QWidget* dialogo(const QString& nome) const {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == nome && w->isVisible()) return w;
    return nullptr;
  }
  // A null root or a missing label gives an empty string, the same as a label without text.
  QString texto(QWidget* root, const char* nome) const {
    auto* l = root ? root->findChild<QLabel*>(QString::fromLatin1(nome)) : nullptr;
    return l ? l->text() : QString();
  }

  // Declared first and so destroyed last, taking with it the navigator set as its central widget.
  QMainWindow window;
  AppNavigatorView* nav = new AppNavigatorView;
  AppStateRegistry* registry = nullptr;
  UsuariosShell2* usuarios = new UsuariosShell2;
  LojasShell2* lojas = new LojasShell2;
  CarrinhoShell2* carrinho = new CarrinhoShell2;
  CaixaShell2* caixa = new CaixaShell2;
  NotificacoesShell2* notificacoes = new NotificacoesShell2;
  // Turns null when the layout is deleted, as can happen on the way back to login, so tests can
  // check it before use.
  QPointer<MainLayout> layout;
};

// The counter in the main layout, opened straight at the POS on the database the test set up:
// the real cart holder (the default customer, no promotions, no sync), the other holders the
// ones the caller passes. Shown at 1366 pixels wide.
struct BalcaoNoLayoutShell2 {
  explicit BalcaoNoLayoutShell2(std::array<AppStateRegistry::Factory, kHolderCount> fabricas = {}, int altura = 768) {
    // Written after the caller's array is taken in, so a cart factory passed by the caller is
    // replaced.
    fabricas[static_cast<int>(HolderId::pdv)] = [](QObject* parent) -> QObject* {
      PDVProvider::Dependencias d;
      d.clientePadrao = [] {
        return ClientePadraoService(DatabaseHelper::instance().database()).ensureClientePadrao();
      };
      d.promocoesVigentes = [](const std::optional<QString>&) { return QList<PromocaoModel>{}; };
      d.notificarSync = [] {};
      d.verificarComandos = [] {};
      d.carregarAoCriar = false;
      return new PDVProvider(d, parent);
    };
    registry = new AppStateRegistry(fabricas, &window);
    window.setCentralWidget(nav);
    window.resize(1366, altura);
    AppNavigator::install(nav);
    MainLayout::Dependencies d;
    d.registry = registry;
    d.verificarNecessidadeBootstrap = [](QObject*, std::function<void(bool)>) {};  // start-up is shell I's
    layout = new MainLayout(true, false, d);
    // The layout is the first page, with no login screen beneath it. Nothing is waited for here,
    // so a test must wait for the counter screen itself.
    nav->push(layout);
    window.show();
  }

  QMainWindow window;
  AppNavigatorView* nav = new AppNavigatorView;
  AppStateRegistry* registry = nullptr;
  QPointer<MainLayout> layout;
};
