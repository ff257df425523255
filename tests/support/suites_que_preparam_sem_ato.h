#pragma once

// The suites whose own preparation still writes its rows with nobody logged in outside any operation:
// while one of them runs, such a write passes (everywhere else, and in the program, it is refused). A
// suite leaves the list once its preparation runs as the test's own operation (`preparo do teste`).
inline constexpr const char* kSuitesQuePreparamSemAto[] = {
    "CancelamentoOrquestradorTest",
    "CancelamentoPeloProvedorTest",
    "CobrancaAsaasTest",
    "ContaComAprovacao",
    "ConversaoTest",
    "DireitosDasEntradasTest",
    "EmissaoSefazPrazoTest",
    "EstornoUnicoTest",
    "EtiquetaBalancaBancoTest",
    "EtiquetasTest",
    "FiscalConfiguracaoTest",
    "GatilhosMovimentosTest",
    "MdfeTest",
    "MercadoPagoTest",
    "NfseEmissaoEngineTest",
    "OraculosExternos",
    "RestauranteEngineTest",
    "ReversaoTest",
    "SugestaoCompraTest",
    "SyncBootstrapLotesEngineTest",
    "SyncCicloEGravacoesTest",
    "SyncColunasEntreTerminaisEngineTest",
    "SyncConvergenciaTerminaisEngineTest",
    "SyncEnvioEGravacoesEngineTest",
    "SyncFigurasEntreTerminaisEngineTest",
    "TerminalTest",
    "TransmissaoFiscalTest",
    "VendaConcorrenteFilho",
    "VendaCrashChild",
};
