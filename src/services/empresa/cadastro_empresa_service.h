#pragma once

#include "services/auth/liberacao_do_administrador.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

#include "services/empresa/company_registration_service.h"

class SincronizacaoPrimeiroAcesso;

// The sign-up of a new company: validation of the form, the online registration's request,
// and the local steps after an accepted registration (wipe, settings, company row and
// administrator in one transaction; then the synchronisation tenant and this terminal).
namespace CadastroEmpresa {

struct Formulario {
  QString cnpj;  // as typed, with its mask
  QString razaoSocial, nomeFantasia;
  QString segmento;
  QString cnaeCodigo, cnaeDescricao;
  QString adminNome, adminEmail, login, senha, confirmacao;
  QString inscricaoEstadual;
  bool ieIsento = false;
  QString inscricaoMunicipal, telefone, emailComercial, endereco;
  // from the CNPJ or postal-code look-up, or as typed; the state is required
  QString cep, cidade, uf;
  QString codigoMunicipioIbge;  // the postal-code look-up's, for the city it gave
  // the look-up's street address in its own fields (the one-line `endereco` is only shown):
  // the fiscal documents take the street, number and district apart
  QString logradouro, numero, complemento, bairro;
};

// The one-line address taken apart where it can be read without guessing: "Rua das Flores,
// 123 - Centro" or "Rua, Número, Bairro, Cidade - UF, CEP". A line that does not read so is
// all street, with number and district empty.
struct EnderecoSeparado {
  QString logradouro, numero, bairro;
};
EnderecoSeparado separarEndereco(const QString& linha);

// The form's fields a refusal can name: the one that takes the keys once it is read.
enum class CampoDoCadastro { cnpj, razaoSocial, adminNome, adminEmail, login, senha, confirmacao, uf };

struct FalhaValidacao {
  int secao = 1;
  QString titulo;
  QString texto;
  CampoDoCadastro campo = CampoDoCadastro::cnpj;
};

// The first rule the form breaks, in the wizard's order.
std::optional<FalhaValidacao> validar(const Formulario& f);
CompanyRegistrationService::Pedido pedido(const Formulario& f);
// The settings the new company starts with (plain values); throws AppException when the
// reply's "codigo" or "empresa_token" is not a text.
QVariantMap configuracoes(const Formulario& f, const CompanyRegistrationResult& r);

// Unsent local changes that belong to a real company (zero for the demonstration company or
// a terminal without one): the sign-up would discard them.
qint64 alteracoesNaoEnviadasDeEmpresaReal();
QString mensagemAlteracoesNaoEnviadas(qint64 quantidade);

struct Resultado {
  QString usuarioId;
  QString empresaId;
  QString tenantId;
  bool terminalRegistrado = false;
};

// Local steps after an accepted registration. Throws AppException; a failure before the
// commit leaves the installation as it was. Over a registered company the wipe asks its
// administrator (`administrador`, checked here, TrocaDeEmpresa), and unsent changes are
// discarded only under that release.
Resultado aplicarCadastroLocal(
    const Formulario& f, const CompanyRegistrationResult& r, bool descartarNaoEnviados,
    SincronizacaoPrimeiroAcesso& sync,
    const std::optional<LiberacaoDoAdministrador::Credenciais>& administrador = std::nullopt);

}  // namespace CadastroEmpresa
