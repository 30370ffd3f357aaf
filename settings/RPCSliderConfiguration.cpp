#include "settings/RPCSliderConfiguration.h"

#include "core/RpcModel.h"

#include <cmath>
#include <limits>

RPCSliderConfiguration RPCSliderConfiguration::make(const RpcInfo& rpc, const RpcInfo* companion) {
    RPCSliderConfiguration configuration;
    configuration.route = rpc.route;
    configuration.name = rpc.name;
    configuration.minimum = 0;
    std::optional<double> companionValue;
    if (companion && companion->value)
        companionValue = companion->value->numberValue();
    std::optional<double> current;
    if (rpc.value)
        current = rpc.value->numberValue();
    if (companionValue && std::isfinite(*companionValue) && *companionValue > 0) {
        configuration.maximum = *companionValue;
    } else if (current && std::isfinite(*current) && *current != 0) {
        const double power = std::pow(10.0, std::ceil(std::log10(std::fabs(*current))));
        configuration.maximum = std::isfinite(power) ? power : std::numeric_limits<double>::max();
    } else {
        configuration.maximum = 1;
    }
    if (companion && companion->isNumericRPC())
        configuration.maximumRPCName = companion->name;
    configuration.maximumEdited = false;
    configuration.isExpanded = true;
    return configuration;
}

size_t qHash(const RPCSliderConfiguration& c, size_t seed) {
    seed = qHashMulti(seed, c.route, c.name, qHashNumber(c.minimum), qHashNumber(c.maximum));
    seed = c.maximumRPCName ? qHashMulti(seed, 1, *c.maximumRPCName) : qHashMulti(seed, 0);
    return qHashMulti(seed, c.maximumEdited, c.isExpanded);
}
