#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/SecretText.h"
#include "tools/demo/DemoLocalConfig.h"

// Passwords a scenario gives in the clear ([clearpassword]), stored in the
// simulated server's records as the server stores them: enciphered with the
// local client's key, which the agents decipher them with.
namespace demoagent {

// A password of a task option (`job`, `option`) or of an instance's property
// (`instance`, `property`), and where the scenario gives it.
struct ClearPassword {
    int line = 0;  // of its [clearpassword] section
    uint64_t job = 0;
    uint32_t option = 0;
    bool ofInstance = false;
    int64_t instance = 0;
    std::string property;
    SecretText password;
};

// Registers the scenario's [clearpassword] section; each checked section
// goes to `keep`.
void RegisterClearPasswords(std::vector<ClearPassword>& keep);

// What keeps the passwords of `scenario` from being stored, one problem
// each, naming the file whole: no key among its [localconfig] values
// (`local`), an instance it does not hold, or a record that gives the value
// itself. Checked before anything is made.
std::vector<std::string> CheckClearPasswords(const std::string& scenario, const std::vector<ClearPassword>& passwords,
                                             const std::vector<LocalValue>& local);

// A warning when users other than the owner may read the scenario (its file
// `mode`) and it holds a secret: a password in the clear, or the key the
// passwords are enciphered with; an empty text otherwise. `scenario` is
// shown.
std::string ReadableSecretWarning(const std::string& scenario, mode_t mode, const std::vector<ClearPassword>& passwords,
                                  const std::vector<LocalValue>& local);

// Stores each password, enciphered with the key the registry now holds, in
// its record. Answers what failed, or an empty text.
std::string StoreClearPasswords(const std::vector<ClearPassword>& passwords);

}  // namespace demoagent
