#pragma once
// The parts of a web address, split and joined by libcurl's URL parser.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace lodestar {

class IVellUrlComponents {
  public:
    virtual ~IVellUrlComponents() = default;

    virtual const std::string& ExtraInfo() const = 0;  // query and fragment with their "?" and "#"
    virtual void SetExtraInfo(std::string AValue) = 0;
    virtual const std::string& HostName() const = 0;
    virtual void SetHostName(std::string AValue) = 0;
    virtual const std::string& Password() const = 0;
    virtual void SetPassword(std::string AValue) = 0;
    virtual std::uint16_t Port() const = 0;  // 0 when the address names none
    virtual void SetPort(std::uint16_t AValue) = 0;
    virtual const std::string& Scheme() const = 0;
    virtual void SetScheme(std::string AValue) = 0;
    virtual const std::string& UrlPath() const = 0;
    virtual void SetUrlPath(std::string AValue) = 0;
    virtual const std::string& UserName() const = 0;
    virtual void SetUserName(std::string AValue) = 0;

    // Splits an address that has a scheme; false, leaving every part as it was, when it cannot.
    virtual bool SetUrl(std::string_view AUrl) = 0;
    // Joins the parts; false when they make no address.
    virtual bool GetUrl(std::string& AUrl) const = 0;
};

using IVellUrlComponentsPtr = std::shared_ptr<IVellUrlComponents>;

// Always an object; its parts stay empty when the text is no address.
IVellUrlComponentsPtr CreateUrlComponents(std::string_view AUrl);

}  // namespace lodestar
