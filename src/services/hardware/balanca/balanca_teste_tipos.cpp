/*
 * Turns the scale test's step, outcome and status codes into texts, and builds and queries the
 * progress record that gathers them. The text functions are pure switches whose last return also
 * serves as the fallback. BalancaProgressoTeste::inicial() lays out the eight steps in enum order
 * by way of BalancaEtapaTeste::inicial(), and etapa() depends on that layout to find a step by
 * position. isSucesso() then combines the outcome with the reading itself.
 */
#include "services/hardware/balanca/balanca_teste_tipos.h"

// The cases are spelled out without a default label, so a compiler that warns about unhandled
// enumerators can point here when a step is added.
QString balancaEtapaTitulo(BalancaEtapaId id) {
  switch (id) {
    case BalancaEtapaId::verificandoConfiguracoes:
      return QStringLiteral("Verificando configurações");
    case BalancaEtapaId::localizandoPorta:
      return QStringLiteral("Localizando porta de comunicação");
    case BalancaEtapaId::conectandoBalanca:
      return QStringLiteral("Conectando à balança");
    case BalancaEtapaId::iniciandoComunicacao:
      return QStringLiteral("Iniciando comunicação");
    case BalancaEtapaId::solicitandoLeitura:
      return QStringLiteral("Solicitando leitura do peso");
    case BalancaEtapaId::aguardandoResposta:
      return QStringLiteral("Aguardando resposta");
    case BalancaEtapaId::validandoPeso:
      return QStringLiteral("Validando peso recebido");
    case BalancaEtapaId::concluindoTeste:
      // Leaves the switch for the return below, which also answers for a number cast to
      // BalancaEtapaId outside 1 to 8.
      break;
  }
  return QStringLiteral("Concluindo teste");
}

QString balancaResultadoTitulo(BalancaResultadoTipo tipo) {
  switch (tipo) {
    case BalancaResultadoTipo::sucesso:
      return QStringLiteral("Balança conectada com sucesso");
    case BalancaResultadoTipo::portaNaoEncontrada:
      return QStringLiteral("Porta de comunicação não encontrada");
    case BalancaResultadoTipo::portaOcupada:
      return QStringLiteral("Não foi possível acessar a porta");
    case BalancaResultadoTipo::semResposta:
      return QStringLiteral("A balança não respondeu");
    case BalancaResultadoTipo::protocoloIncompativel:
      return QStringLiteral("Não foi possível interpretar a resposta");
    case BalancaResultadoTipo::pesoInstavel:
      return QStringLiteral("Aguardando estabilização");
    case BalancaResultadoTipo::desconectada:
      return QStringLiteral("Conexão interrompida");
    case BalancaResultadoTipo::cancelado:
      return QStringLiteral("Teste cancelado pelo operador");
    // The generic error shares its title with out-of-range values, so the function returns a
    // non-empty text for them too.
    case BalancaResultadoTipo::erroGenerico:
      break;
  }
  return QStringLiteral("Falha na comunicação com a balança");
}

// Must be kept in step with balancaResultadoTitulo(): both take the same kind, and a kind added to
// one switch alone would show its own title over the generic description, or the reverse.
QString balancaResultadoDescricao(BalancaResultadoTipo tipo) {
  switch (tipo) {
    case BalancaResultadoTipo::sucesso:
      return QStringLiteral("Comunicação estabelecida e peso recebido diretamente do equipamento.");
    case BalancaResultadoTipo::portaNaoEncontrada:
      return QStringLiteral(
          "A porta selecionada não está disponível neste computador. Verifique a conexão da "
          "balança e atualize a lista de portas.");
    case BalancaResultadoTipo::portaOcupada:
      return QStringLiteral(
          "A porta está sendo utilizada por outro programa ou dispositivo. Feche o programa que "
          "está usando a porta e tente novamente.");
    case BalancaResultadoTipo::semResposta:
      return QStringLiteral("A conexão foi iniciada, mas nenhum peso foi recebido dentro do tempo esperado.");
    case BalancaResultadoTipo::protocoloIncompativel:
      return QStringLiteral("A balança enviou dados, mas eles não correspondem ao protocolo configurado.");
    case BalancaResultadoTipo::pesoInstavel:
      return QStringLiteral("A balança está respondendo, mas o peso ainda não está estável.");
    case BalancaResultadoTipo::desconectada:
      return QStringLiteral("A comunicação com a balança foi perdida. Verifique o equipamento e tente novamente.");
    case BalancaResultadoTipo::cancelado:
      // The text tells the operator that the port is already free, so this kind holds true only
      // once the port has been closed.
      return QStringLiteral("A operação de teste foi interrompida pelo operador e a porta serial foi liberada.");
    case BalancaResultadoTipo::erroGenerico:
      break;
  }
  return QStringLiteral("Ocorreu um erro inesperado durante a comunicação com a porta serial.");
}

// Gives the enumerator's own spelling, without accents, as a string. The texts are literals, so
// renaming an enumerator does not change what is returned.
QString balancaStatusIdentificador(BalancaStatus status) {
  switch (status) {
    case BalancaStatus::estavel:
      return QStringLiteral("estavel");
    case BalancaStatus::instavel:
      return QStringLiteral("instavel");
    case BalancaStatus::zero:
      return QStringLiteral("zero");
    case BalancaStatus::negativo:
      return QStringLiteral("negativo");
    case BalancaStatus::sobrecarga:
      // Overload is answered by the return after the switch, together with values outside the
      // enum.
      break;
    case BalancaStatus::dadosInvalidos:
      return QStringLiteral("dadosInvalidos");
    case BalancaStatus::semResposta:
      return QStringLiteral("semResposta");
    case BalancaStatus::portaEmUso:
      return QStringLiteral("portaEmUso");
    case BalancaStatus::portaNaoEncontrada:
      return QStringLiteral("portaNaoEncontrada");
    case BalancaStatus::erroComunicacao:
      return QStringLiteral("erroComunicacao");
    case BalancaStatus::desconectada:
      return QStringLiteral("desconectada");
  }
  return QStringLiteral("sobrecarga");
}

BalancaEtapaTeste BalancaEtapaTeste::inicial(BalancaEtapaId id) {
  BalancaEtapaTeste e;
  e.id = id;
  // The enum starts at 1, so its value doubles as the number: aguardandoResposta gives 6. Status
  // stays aguardando and both times stay empty, from the member defaults.
  e.numero = static_cast<int>(id);
  e.titulo = balancaEtapaTitulo(id);
  e.detalhe = QStringLiteral("Aguardando...");
  return e;
}

QString BalancaLeituraResultado::pesoFormatado() const {
  if (!pesoKg) return QStringLiteral("-- kg");
  // QString::number always writes a dot and no thousands separator, so one replacement is enough:
  // 12.5 becomes "12.500" and then "12,500 kg". The weight is rounded to three decimals for
  // display; pesoKg keeps its full value.
  return QString::number(*pesoKg, 'f', 3).replace(QLatin1Char('.'), QLatin1Char(',')) + QStringLiteral(" kg");
}

QString BalancaLogEvento::horarioFormatado() const { return horario.time().toString(QStringLiteral("HH:mm:ss.zzz")); }

BalancaProgressoTeste BalancaProgressoTeste::inicial() {
  BalancaProgressoTeste p;
  // Appends steps 1 to 8 in order, which puts step n at index n - 1. The bound has to follow the
  // enum when a step is added.
  for (int i = 1; i <= 8; ++i) p.etapas.append(BalancaEtapaTeste::inicial(static_cast<BalancaEtapaId>(i)));
  return p;
}

// An empty tipoResultado compares unequal to sucesso, so a test without an outcome is not a
// success. The kind alone is not enough either: sucesso with a stable 0.000 kg, or with no weight,
// gives false, while a stable 0.250 kg gives true.
bool BalancaProgressoTeste::isSucesso() const {
  return tipoResultado == BalancaResultadoTipo::sucesso && resultadoLeitura &&
         resultadoLeitura->status == BalancaStatus::estavel && resultadoLeitura->pesoKg.value_or(0) > 0;
}

const BalancaEtapaTeste& BalancaProgressoTeste::etapa(BalancaEtapaId id) const {
  // Needs the list built by inicial(): validandoPeso is 7 and is read at index 6. On a
  // default-constructed record the list is empty and at() has no valid index.
  return etapas.at(static_cast<int>(id) - 1);
}
