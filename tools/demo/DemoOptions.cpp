#include "tools/demo/DemoOptions.h"

#include <filesystem>
#include <system_error>

#include "common/ShownText.h"

namespace demoagent {

std::string ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == c_homeOption) {
            if (options.homeGiven)
                return std::string(c_homeOption) + " is given twice";
            if (i + 1 >= argc || argv[i + 1][0] == '\0')
                return std::string(c_homeOption) + " needs a folder";
            // An option given in the folder's place would become a folder's name.
            if (argv[i + 1][0] == '-')
                return std::string(c_homeOption) + " needs a folder, not " + ShownText::Of(argv[i + 1]).str();
            const std::filesystem::path given = argv[++i];
            // ".." is the folder the system reaches, through whatever link
            // came before it, and not the one the text would be tidied to.
            for (const std::filesystem::path& part : given)
                if (part == "..")
                    return std::string(c_homeOption) + " " + ShownText::Of(given.string()).str() +
                           " climbs out of a folder (a \"..\" part): name the folder without one";
            // A relative name hangs from the current folder, which may be
            // gone (removed while the shell stayed in it): told, not thrown.
            std::error_code failed;
            const std::filesystem::path absolute = std::filesystem::absolute(given, failed);
            if (failed)
                return std::string(c_homeOption) + " " + ShownText::Of(given.string()).str() +
                       ": cannot tell the current folder a relative name starts from (" + failed.message() +
                       "): name the folder from /";
            // What is left to tidy ("." and doubled "/") means the same to the
            // system, and so does a closing "/", which would count against the
            // home's bound and double in the names built on it.
            options.home = absolute.lexically_normal().string();
            while (options.home.size() > 1 && options.home.back() == '/')
                options.home.pop_back();
            options.homeGiven = true;
        } else if (arg == c_legacyOption) {
            if (options.legacy)
                return std::string(c_legacyOption) + " is given twice";
            options.legacy = true;
        } else if (!arg.empty() && arg[0] == '-') {
            return "unknown option " + ShownText::Of(arg).str();
        } else {
            options.positional.push_back(arg);
        }
    }
    if (options.positional.size() != 2)
        return "a scenario file and a job name are needed";
    return std::string();
}

}  // namespace demoagent
