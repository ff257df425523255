#include "providers/cliente_provider.h"

#include "services/auth/guarda_de_acesso.h"

#include "core/app_exception.h"
#include "core/utils/log.h"
#include "services/clientes/cliente_padrao_service.h"
#include "services/clientes/clientes_repositorio.h"

namespace {}  // namespace

ClienteProvider::ClienteProvider(std::unique_ptr<ClienteRepository> repository, ClientePadraoService* padrao,
                                 QObject* parent)
    : AppStateHolder(parent),
      repository_(repository ? std::move(repository) : std::make_unique<ClienteRepository>(novoClienteRepository())),
      padrao_(padrao ? padrao : &ClientePadraoService::instance()) {}

ClienteProvider::~ClienteProvider() = default;

void ClienteProvider::falha(const QString& texto) {
  ultimoErro_ = texto;
  Log::info(texto);
}

void ClienteProvider::carregarClientes() {
  loading_ = true;
  carregouTudo_ = false;
  emit changed();
  try {
    const int total = repository_->countClientes();
    QList<ClienteModel> pagina = repository_->getClientes(kPagina, 0);
    total_ = total;
    carregouTudo_ = pagina.size() >= total_ || pagina.size() < kPagina;
    clientes_ = std::move(pagina);
    ultimoErro_.clear();
  } catch (const std::exception& e) {
    falha(QStringLiteral("Erro ao carregar clientes: ") + AppException::mensagemDe(e));
  }
  loading_ = false;
  emit changed();
}

void ClienteProvider::carregarMaisClientes() {
  if (loadingMore_ || carregouTudo_ || loading_) return;
  loadingMore_ = true;
  emit changed();
  try {
    const QList<ClienteModel> pagina = repository_->getClientes(kPagina, static_cast<int>(clientes_.size()));
    if (pagina.isEmpty()) {
      carregouTudo_ = true;
    } else {
      clientes_.append(pagina);
      carregouTudo_ = clientes_.size() >= total_ || pagina.size() < kPagina;
    }
  } catch (const std::exception& e) {
    falha(QStringLiteral("Erro ao carregar mais clientes: ") + AppException::mensagemDe(e));
  }
  loadingMore_ = false;
  emit changed();
}

void ClienteProvider::carregarResumosCredito() {
  loadingCredito_ = true;
  emit changed();
  try {
    resumos_ = repository_->getResumoCreditoTodosClientes();
  } catch (const std::exception& e) {
    falha(QStringLiteral("Erro ao carregar resumos de crédito: ") + AppException::mensagemDe(e));
  }
  loadingCredito_ = false;
  emit changed();
}

ClienteCreditoResumo ClienteProvider::obterResumoCreditoCliente(const QString& id) const {
  return repository_->obterResumoCreditoCliente(id);
}

void ClienteProvider::recarregarTudo() {
  carregarClientes();
  carregarResumosCredito();
}

bool ClienteProvider::salvarCliente(const ClienteModel& cliente) {
  loading_ = true;
  emit changed();
  bool ok = false;
  try {
    const auto direito = GuardaDeAcesso::exigir(
        {.codigo = QStringLiteral("CUSTOMER_MANAGE"), .descricao = QStringLiteral("cadastrar e alterar clientes")});
    if (repository_->exists(cliente.id)) {
      ClientePadraoService::assertNaoPadrao(cliente);
      if (repository_->update(cliente) == 0) throw AppException(QStringLiteral("o cliente não foi encontrado."));
    } else {
      repository_->insert(cliente);
    }
    // saved means read back
    const std::optional<ClienteModel> lido = repository_->getClienteById(cliente.id);
    if (!lido) throw AppException(QStringLiteral("o cliente não foi gravado."));
    // an inactivation is announced as such: the stored flag must say so
    if (lido->ativo != cliente.ativo) throw AppException(QStringLiteral("a situação do cliente não foi gravada."));
    recarregarTudo();
    ultimoErro_.clear();
    ok = true;
  } catch (const ClientePadraoException& e) {
    falha(QStringLiteral("Bloqueado: ") + e.mensagem());
  } catch (const std::exception& e) {
    falha(QStringLiteral("Erro ao salvar cliente: ") + AppException::mensagemDe(e));
  }
  loading_ = false;
  emit changed();
  return ok;
}

bool ClienteProvider::excluirCliente(const QString& id) {
  loading_ = true;
  emit changed();
  bool ok = false;
  try {
    padrao_->assertIdNaoPadrao(id);
    const auto direito = GuardaDeAcesso::exigir(
        {.codigo = QStringLiteral("CUSTOMER_MANAGE"), .descricao = QStringLiteral("excluir clientes")});
    repository_->deleteSoft(id);
    recarregarTudo();
    ok = true;
  } catch (const ClientePadraoException& e) {
    falha(QStringLiteral("Bloqueado: ") + e.mensagem());
  } catch (const std::exception& e) {
    falha(QStringLiteral("Erro ao excluir cliente: ") + AppException::mensagemDe(e));
  }
  loading_ = false;
  emit changed();
  return ok;
}
