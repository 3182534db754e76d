#include "model/project.h"

Project project;
