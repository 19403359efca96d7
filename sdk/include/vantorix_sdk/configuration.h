#pragma once

namespace vantorix_sdk {

class IConfiguration {};

class Configuration : public IConfiguration {};

}  // namespace vantorix_sdk
